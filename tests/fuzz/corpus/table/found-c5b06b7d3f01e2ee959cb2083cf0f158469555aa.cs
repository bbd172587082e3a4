[THINGS]=1]
x=T