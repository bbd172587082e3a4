[FLATS]
floor00 = f_010
[textures]
x=y[THINGS]
14=14