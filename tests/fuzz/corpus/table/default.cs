# HEXEN.CS: the default conversion table of kolvard, Heretic to Hexen.
#
# Lines: "#" starts a comment (only as the first character of a line);
# [DEFAULTS], [TEXTURES], [FLATS] and [THINGS] start a section (exactly so,
# upper case, nothing else on the line); every other line is an entry
# HERETIC=HEXEN of the current section. Keys and values ignore case and
# spaces; names keep at most 8 characters; numbers are decimal or $hex.
# The first entry for a name or type wins; whatever has no entry takes the
# default. Every Hexen name here is one of the retail HEXEN.WAD, and every
# thing type one Hexen spawns: Hexen stops with a fatal error on others.

[DEFAULTS]
# Textures and flats a PWAD brings of its own have no Hexen counterpart;
# they become plain grey stone. Unknown things become invisible map spots.
DEFAULTTEXTURE=CASTLE07
DEFAULTFLAT=F_012
DEFAULTTHING=9001

[THINGS]
# Heretic weapons go to class weapons of a similar rank, spread over the
# three classes; a class cannot pick up another class's weapon.
# Things Hexen has no counterpart for become map spots (9001).

# player start
# 1 (player start 1): Player 1 start -> (player start 1)
1=1
# 2 (player start 2): Player 2 start -> (player start 2)
2=2
# 3 (player start 3): Player 3 start -> (player start 3)
3=3
# 4 (player start 4): Player 4 start -> (player start 4)
4=4

# deathmatch start
# 11 (deathmatch start): Deathmatch start -> (deathmatch start)
11=11

# teleport landing
# 14 MT_TELEPORTMAN: Teleport destination -> MT_TELEPORTMAN
14=14

# monster
# 5 MT_IMPLEADER: Fire Gargoyle -> MT_FIREDEMON
5=10060
# 6 MT_HEAD: Iron Lich -> MT_MAGE_BOSS
6=10102
# 7 MT_SORCERER1: D'Sparil riding his serpent -> MT_SORCBOSS
7=10080
# 9 MT_MINOTAUR: Maulotaur -> MT_FIGHTER_BOSS
9=10100
# 15 MT_WIZARD: Disciple of D'Sparil -> MT_BISHOP
15=114
# 45 MT_MUMMYLEADER: Nitrogolem -> MT_ICEGUY
45=8020
# 46 MT_MUMMYLEADERGHOST: Nitrogolem ghost -> MT_ICEGUY
46=8020
# 64 MT_KNIGHT: Undead Warrior -> MT_CENTAURLEADER
64=115
# 65 MT_KNIGHTGHOST: Undead Warrior ghost -> MT_CENTAURLEADER
65=115
# 66 MT_IMP: Gargoyle -> MT_FIREDEMON
66=10060
# 68 MT_MUMMY: Golem -> MT_ETTIN
68=10030
# 69 MT_MUMMYGHOST: Golem ghost -> MT_ETTIN
69=10030
# 70 MT_BEAST: Weredragon -> MT_DEMON
70=31
# 90 MT_CLINK: Sabreclaw -> MT_CENTAUR
90=107
# 92 MT_SNAKE: Ophidian -> MT_DEMON2
92=8080

# weapon
# 53 MT_MISC14: Dragon Claw -> MT_MW_CONE
53=53
# 2001 MT_MISC15: Ethereal Crossbow -> MT_CW_SERPSTAFF
2001=10
# 2002 MT_WMACE: Firemace spot: not spawned directly -> MT_MW_LIGHTNING
2002=8040
# 2003 MT_WPHOENIXROD: Phoenix Rod -> MT_CW_FLAME
2003=8009
# 2004 MT_WSKULLROD: Hellstaff -> MT_FW_HAMMER
2004=123
# 2005 MT_MISC13: Gauntlets of the Necromancer -> MT_FW_AXE
2005=8010

# ammo
# 10 MT_AMGWNDWIMPY: Wand crystal -> MT_MANA1
10=122
# 12 MT_AMGWNDHEFTY: Crystal geode -> MT_MANA3
12=8004
# 13 MT_AMMACEWIMPY: Mace spheres -> MT_MANA2
13=124
# 16 MT_AMMACEHEFTY: Pile of mace spheres -> MT_MANA3
16=8004
# 18 MT_AMCBOWWIMPY: Ethereal arrows -> MT_MANA1
18=122
# 19 MT_AMCBOWHEFTY: Quiver of ethereal arrows -> MT_MANA3
19=8004
# 20 MT_AMSKRDWIMPY: Lesser runes -> MT_MANA2
20=124
# 21 MT_AMSKRDHEFTY: Greater runes -> MT_MANA3
21=8004
# 22 MT_AMPHRDWIMPY: Flame orb -> MT_MANA2
22=124
# 23 MT_AMPHRDHEFTY: Inferno orb -> MT_MANA3
23=8004
# 54 MT_AMBLSRWIMPY: Claw orb -> MT_MANA1
54=122
# 55 MT_AMBLSRHEFTY: Energy orb -> MT_MANA3
55=8004

# health
# 81 MT_MISC0: Crystal Vial -> MT_HEALINGBOTTLE
81=81

# armour
# 31 MT_ITEMSHIELD2: Enchanted Shield -> MT_ARMOR_1
31=8005
# 85 MT_ITEMSHIELD1: Silver Shield -> MT_ARMOR_2
85=8006

# artifact
# 8 MT_MISC1: Bag of Holding -> MT_MANA3
8=8004
# 30 MT_ARTIEGG: Morph Ovum -> MT_ARTIEGG
30=30
# 32 MT_ARTISUPERHEAL: Mystic Urn -> MT_ARTISUPERHEAL
32=32
# 33 MT_MISC4: Torch -> MT_ARTITORCH
33=33
# 34 MT_MISC5: Time Bomb of the Ancients -> MT_ARTIPOISONBAG
34=8000
# 35 MT_MISC2: Map Scroll -> MT_MAPSPOT
35=9001
# 36 MT_ARTITELEPORT: Chaos Device -> MT_ARTITELEPORT
36=36
# 75 MT_ARTIINVISIBILITY: Shadowsphere -> MT_BLASTRADIUS
75=10110
# 82 MT_MISC3: Quartz Flask -> MT_HEALTHFLASK
82=82
# 83 MT_ARTIFLY: Wings of Wrath -> MT_ARTIFLY
83=83
# 84 MT_ARTIINVULNERABILITY: Ring of Invincibility -> MT_ARTIINVULNERABILITY
84=84
# 86 MT_ARTITOMEOFPOWER: Tome of Power -> MT_BOOSTMANA
86=8003

# key
# 73 MT_AKYY: Green key -> MT_KEY5
73=8034
# 79 MT_BKYY: Blue key -> MT_KEY1
79=8030
# 80 MT_CKEY: Yellow key -> MT_KEY4
80=8033

# light source
# 27 MT_SERPTORCH: Serpent torch -> MT_ZTWINEDTORCH
27=116
# 28 MT_CHANDELIER: Chandelier -> MT_MISC5
28=17
# 50 MT_MISC10: Wall torch -> MT_ZWALLTORCH
50=54
# 76 MT_MISC6: Fire brazier, solid -> MT_BRASSTORCH
76=8061

# decoration
# 17 MT_SKULLHANG70: Hanging skull, 70 units tall, hangs from ceiling -> MT_ZCHAINEND_SKULL
17=8077
# 24 MT_SKULLHANG60: Hanging skull, 60 units tall -> MT_ZCHAINEND_SKULL
24=8077
# 25 MT_SKULLHANG45: Hanging skull, 45 units tall -> MT_ZCHAINEND_SKULL
25=8077
# 26 MT_SKULLHANG35: Hanging skull, 35 units tall -> MT_ZCHAINEND_SKULL
26=8077
# 29 MT_SMALLPILLAR: Short grey pillar, solid -> MT_MISC76
29=103
# 37 MT_STALAGMITESMALL: Small stalagmite, solid -> MT_MISC26
37=51
# 38 MT_STALAGMITELARGE: Large stalagmite, solid -> MT_MISC24
38=49
# 39 MT_STALACTITESMALL: Small stalactite -> MT_MISC29
39=57
# 40 MT_STALACTITELARGE: Large stalactite -> MT_MISC27
40=52
# 44 MT_BARREL: Barrel, solid -> MT_ZBARREL
44=8100
# 47 MT_MISC7: Brown pillar, 128 tall, solid -> MT_MISC23
47=48
# 48 MT_MISC8: Hanging moss 1 -> MT_MISC30
48=58
# 49 MT_MISC9: Hanging moss 2 -> MT_MISC31
49=59
# 51 MT_MISC11: Hanging corpse -> MT_MISC42
51=71
# 87 MT_MISC12: Volcano -> MT_FIRETHING
87=8060
# 94 MT_KEYGIZMOBLUE: Blue key marker -> MT_ZGEMPEDESTAL
94=9012
# 95 MT_KEYGIZMOGREEN: Green key marker -> MT_ZGEMPEDESTAL
95=9012
# 96 MT_KEYGIZMOYELLOW: Yellow key marker -> MT_ZGEMPEDESTAL
96=9012
# 2035 MT_POD: Pod -> MT_ZPOISONSHROOM
2035=8104

# sound
# 41 MT_SOUNDWATERFALL: Waterfall ambient sound source -> MT_MAPSPOT
41=9001
# 42 MT_SOUNDWIND: Wind ambient sound source -> MT_SOUNDWIND
42=1410
# 1200 (ambient sound 0): Ambient sound sequence "Scream" -> MT_MAPSPOT
1200=9001
# 1201 (ambient sound 1): Ambient sound sequence "Squish" -> MT_MAPSPOT
1201=9001
# 1202 (ambient sound 2): Ambient sound sequence "Drops" -> MT_MAPSPOT
1202=9001
# 1203 (ambient sound 3): Ambient sound sequence "SlowFootsteps" -> MT_MAPSPOT
1203=9001
# 1204 (ambient sound 4): Ambient sound sequence "Heartbeat" -> MT_MAPSPOT
1204=9001
# 1205 (ambient sound 5): Ambient sound sequence "Bells" -> MT_MAPSPOT
1205=9001
# 1206 (ambient sound 6): Ambient sound sequence "Growl" -> MT_MAPSPOT
1206=9001
# 1207 (ambient sound 7): Ambient sound sequence "Magic" -> MT_MAPSPOT
1207=9001
# 1208 (ambient sound 8): Ambient sound sequence "Laughter" -> MT_MAPSPOT
1208=9001
# 1209 (ambient sound 9): Ambient sound sequence "FastFootsteps" -> MT_MAPSPOT
1209=9001

# other
# 43 MT_PODGENERATOR: Pod generator -> MT_MAPSPOT
43=9001
# 52 MT_TELEGLITGEN2: Teleport glitter generator, second kind -> MT_MISC81
52=140
# 56 (boss spot): D'Sparil teleport spot -> MT_MAPSPOT
56=9001
# 74 MT_TELEGLITGEN: Teleport glitter generator, first kind -> MT_MISC81
74=140

[TEXTURES]
# "-" marks a missing texture and must stay "-".
-=-
BADPATCH=-
BANNER1=TOMB03
BANNER2=TOMB03
BANNER3=TOMB06
BANNER4=TOMB03
BANNER5=TOMB06
BANNER6=TOMB03
BANNER7=TOMB03
BANNER8=TOMB03
BLUEFRAG=ICE02
BRWNRCKS=CAVE01
CELTIC=TOMB13
CHAINMAN=TOMB03
CHAINSD=STEEL06
CSTLMOSS=FOREST11
CSTLRCK=CASTLE07
CTYSTCI1=MONK23
CTYSTCI2=MONK23
CTYSTCI4=MONK23
CTYSTUC1=VILL01
CTYSTUC2=VILL01
CTYSTUC3=VILL04
CTYSTUC4=VILL04
CTYSTUC5=VILL04
DMNMSK=TOMB03
DOOREXIT=PRTL06
DOORSTON=D_CAST
DOORWOOD=D_WD01
DRIPWALL=WASTE01
GATMETL=GATE02
GATMETL2=GATE04
GATMETL3=GATE04
GATMETL4=GATE03
GATMETL5=GATE02
GRNBLOK1=SWAMP01
GRNBLOK2=SWAMP01
GRNBLOK3=SWAMP01
GRNBLOK4=SWAMP01
GRSKULL1=TOMB01
GRSKULL2=TOMB01
GRSKULL3=TOMB01
GRSTNPB=CASTLE01
GRSTNPBV=CASTLE03
GRSTNPBW=CASTLE03
HORSES1=TOMB02
LAVA1=FIRE01
LAVAFL1=X_FIRE01
LAVAFL2=X_FIRE01
LAVAFL3=X_FIRE01
LOOSERCK=CAVE02
METL1=STEEL01
METL2=STEEL02
MOSAIC1=ICE01
MOSAIC2=ICE01
MOSAIC3=ICE01
MOSAIC4=ICE01
MOSAIC5=ICE01
MOSSRCK1=SWAMP01
OLDSKY2=SKY2
OLDSKY3=SKY3
ORNGRAY=TOMB08
RCKSNMUD=CAVE01
REDWALL=FIRE06
ROOTWALL=FOREST11
SAINT1=TOMB03
SANDSQ2=WASTE01
SKULLSB1=PLAT01
SKULLSB2=PLAT01
SKY1=SKY1
SKY2=SKY2
SKY3=SKY3
SKY5=SKY4
SNDBLCKS=MONK02
SNDCHNKS=WASTE01
SNDPLAIN=WASTE01
SPINE1=TOMB06
SPINE2=TOMB06
SQPEB1=CASTLE06
SQPEB2=MONK09
STNGLS1=GLASS01
STNGLS2=GLASS02
STNGLS3=GLASS03
SW1OFF=SW_1_UP
SW1ON=SW_1_DN
SW2OFF=SW_2_UP
SW2ON=SW_2_DN
TMBSTON1=GRAVE01
TMBSTON2=GRAVE03
TRISTON1=CASTLE08
TRISTON2=MONK15
WATRWAL1=X_WATER1
WATRWAL2=X_WATER1
WATRWAL3=X_WATER1
WDGAT64=GATE51
WEB1_B=WEB1_L
WEB1_F=WEB1_R
WEB2_B=WEB2_L
WEB2_F=WEB2_R
WEB3_M=WEB3
WOODWL=WOOD01

[FLATS]
F_SKY1=F_SKY
FLTWAWA1=X_005
FLTWAWA2=X_005
FLTWAWA3=X_005
FLTFLWW1=X_005
FLTFLWW2=X_005
FLTFLWW3=X_005
FLTSLUD1=X_009
FLTSLUD2=X_009
FLTSLUD3=X_009
FLTLAVA1=X_001
FLTLAVA2=X_001
FLTLAVA3=X_001
FLTLAVA4=X_001
FLATHUH1=X_001
FLATHUH2=X_001
FLATHUH3=X_001
FLATHUH4=X_001
FLTTELE1=X_012
FLTTELE2=X_012
FLTTELE3=X_012
FLTTELE4=X_012
FLOOR00=F_012
FLOOR01=F_038
FLOOR03=F_012
FLOOR04=F_057
FLOOR05=F_019
FLOOR06=F_011
FLOOR07=F_072
FLOOR08=F_045
FLOOR09=F_013
FLOOR10=F_054
FLOOR11=F_092
FLOOR12=F_054
FLOOR16=F_040
FLOOR17=F_030
FLOOR18=F_019
FLOOR19=F_048
FLOOR20=F_006
FLOOR21=F_082
FLOOR22=F_082
FLOOR23=F_082
FLOOR24=F_082
FLOOR25=F_029
FLOOR26=F_081
FLOOR27=F_037
FLOOR28=F_065
FLOOR29=F_074
FLOOR30=F_075
FLAT500=F_068
FLAT502=F_040
FLAT503=F_070
FLAT504=F_066
FLAT506=F_073
FLAT507=F_092
FLAT508=F_092
FLAT509=F_070
FLAT510=F_002
FLAT512=F_017
FLAT513=F_020
FLAT516=F_007
FLAT517=X_005
FLAT520=F_009
FLAT521=F_010
FLAT522=F_011
FLAT523=F_057
