#!/usr/bin/python3
"""Builds a Hexen test IWAD from free data: Freedoom's palette and colour
map and generated graphics, with every lump chocolate-hexen needs to start,
load a PWAD's maps and play them. Nothing of the retail IWAD is in it: the
walls, flats and sprites are flat stubs, the sounds and music absent.

    test_iwad.py [--table HEXEN.CS] [--maps N] OUT.WAD [PWAD ...]

Every texture and flat the table maps to and every one a given PWAD's maps
use gets a stub, so the engine finds each name it looks up. Lumps with the
same contents are stored once. The engine facts are cited from chocolate-
doom's src/hexen ("r_things.c R_InitSprites": the file and function).
"""
import argparse
import os
import struct
import sys

FREEDOOM = ("/usr/share/games/doom/freedoom2.wad", "/usr/share/games/doom/freedoom1.wad")

# info.c sprnames with the last frame its states use (states[].frame & 0x7fff):
# R_InitSprites stops on a gap in a sprite's frames, and a state drawing a
# frame past the last one found is a fatal error when it is rendered.
SPRITES = """
MAN1I ACLOE TLGLA FBL1B XPL1F ARRWA DARTA RIPPC CFCFZ BLADA SHRDC FFSME FFLGP PTN1C PTN2C SOARC
INVUD SUMNA TSPKC TELOD TRNGE ROCKI FOGSE FOGME FOGLE SGSAY SGSBE PORKH EGGME FHFXW SPHLA STWNB
GMPDB ASKUA ABGMA AGMRA AGMGA AGG2A AGMBA AGB2A ABK1A ABK2A ASK2A AFWPA ACWPA AMWPA AGERH AGR2H
AGR3H AGR4H TRCHC PSBGI ATLPC THRWH SPEDH BMANA BRACH BLSTH HRADP SPSHK LVASK SLDGH STTWA RCK1A
RCK2A RCK3A RCK4A CDLRD TRE1A TRDTQ TRE2A TRE3A STM1A STM2A STM3A STM4A MSH1A MSH2A MSH3A MSH4A
MSH5A MSH6A MSH7A MSH8A SGMPA SGM1A SGM2A SGM3A SLC1A SLC2A SLC3A MSS1A MSS2A SWMVA CPS1A CPS2A
TMS1A TMS2A TMS3A TMS4A TMS5A TMS6A TMS7A CPS3A STT2A STT3A STT4A STT5A GAR1A GAR2A GAR3A GAR4A
GAR5A GAR6A GAR7A GAR8A GAR9A BNR1A TRE4A TRE5A TRE6A TRE7A LOGGA ICT1A ICT2A ICT3A ICT4A ICM1A
ICM2A ICM3A ICM4A RKBLA RKBSA RKBKA RBL1A RBL2A RBL3A VASEA POT1A POT2A POT3A PBITJ CPS4A CPS5A
CPS6A CPB1A CPB2A CPB3A CPB4A BDRPA BDSHD BDPLA CNDLC LEF1I LEF3D LEF2I TWTRI WLTRI BARLA SHB1D
SHB2E BCKTA SHRMF FBULJ FSKLI BRTRM SUITK BBLLG CANDE IRONA XMASK CDRNH CHNSG TST1A TST2A TST3A
TST4A TST5A TST6A TST7A TST8A TST9A TST0A TELEH TSMKZ FPCHE WFAXA FAXEX WFHMA FHMRE FSRDI FSFXW
CMCEF WCSSA CSSFK WCFMH CFLMG CFFXP CHLYG SPIRU MWNDI WMLGH MLNGI MLFXU MLF2Q MSTFJ MSP1P MSP2I
WFR1A WFR2A WFR3A WCH1A WCH2A WCH3A WMS1A WMS2A WMS3A WPIGB WMCSC CONEG SHEXE BLODC GIBSA PLAYX
FDTHV BSKLI ICECD CLER\\ MAGEY PIGYM CENTU CTXDK CTFXF CTDPT DEMNQ DEMAA DEMBA DEMCA DEMDA DEMEA
DMFXH DEM2P DMBAA DMBBA DMBCA DMBDA DMBEA D2FXL WRTHR WRT2I WRBLZ MNTRK FX12H FX13M MNSMQ SSPT[
SSDVJ SSXDT SSFXH BISHX BPFXH DRAGM DRFXL ARM1A ARM2A ARM3A ARM4A MAN2P MAN3P KEY1A KEY2A KEY3A
KEY4A KEY5A KEY6A KEY7A KEY8A KEY9A KEYAA KEYBA ETTNR ETTBS FDMNZ FDMBE ICEYG ICPRR ICWSR SORCZ
SBMPP SBS4H SBMBP SBS3H SBMGP SBS1D SBS2P SBFXG RADEI WATRA KORXW ABATC
""".split()

# p_switch.c alphSwitchListFull: P_InitSwitchList looks each one up.
SWITCH_TEXTURES = ["SW_1_UP", "SW_1_DN", "SW_2_UP", "SW_2_DN", "VALVE1", "VALVE2", "SW51_OFF", "SW51_ON",
                   "SW52_OFF", "SW52_ON", "SW53_UP", "SW53_DN", "PUZZLE5", "PUZZLE9", "PUZZLE6", "PUZZLE10",
                   "PUZZLE7", "PUZZLE11", "PUZZLE8", "PUZZLE12"]
# The sky textures MAPINFO names (p_setup.c InitMapInfo: SKY1 by default);
# every texture named SKY* is built sky-sized, 256 by 128.
SKY_TEXTURES = ["SKY1", "SKY2", "SKY3"]

# sn_sonix.c SequenceTranslate: a sequence without a script would start
# from a null pointer (SN_StartSequence), so every name gets one.
SOUND_SEQUENCES = ["Platform", "PlatformMetal", "Silence", "Lava", "Water", "Ice", "Earth", "PlatformMetal2",
                   "DoorNormal", "DoorHeavy", "DoorMetal", "DoorCreak", "DoorMetal2", "Wind"]

# Patches drawn by name: sb_bar.c SB_Init and SB_SetClassData, the
# inventory's artifacts (sb_bar.c patcharti), in_lude.c, mn_menu.c,
# h2_main.c (PAUSED, ADVISOR), am_map.c.
NAMED_PATCHES = """
H2BAR H2TOP INVBAR LFEDGE RTEDGE STATBAR KEYBAR SELECTBOX ARTICLS ARMCLS MANACLS MANAVL1 MANAVL2
MANAVL1D MANAVL2D MANADIM1 MANADIM2 MANABRT1 MANABRT2 INVGEML1 INVGEML2 INVGEMR1 INVGEMR2 NEGNUM KILLS
CHAINBACK ARTIBOX ARTIINVU ARTIPTN2 ARTISPHL ARTIHRAD ARTISUMN ARTITRCH ARTIPORK ARTISOAR ARTIBLST
ARTIPSBG ARTITELO ARTISPED ARTIBMAN ARTIBRAC ARTIATLP ARTISKLL ARTIBGEM ARTIGEMR ARTIGEMG ARTIGMG2
ARTIGEMB ARTIGMB2 ARTIBOK1 ARTIBOK2 ARTISKL2 ARTIFWEP ARTICWEP ARTIMWEP ARTIGEAR ARTIGER2 ARTIGER3
ARTIGER4 ARTIDUMMY USEARTIA USEARTIB USEARTIC USEARTID USEARTIE ARMSLOT1 ARMSLOT2 ARMSLOT3 ARMSLOT4
KEYSLOT1 KEYSLOT2 KEYSLOT3 KEYSLOT4 KEYSLOT5 KEYSLOT6 KEYSLOT7 KEYSLOT8 KEYSLOT9 KEYSLOTA KEYSLOTB
PAUSED ADVISOR TALLYTOP TALLYLFT TELEICON SAVEICON M_HTIC M_FSLOT M_SLDLT M_SLDRT M_SLDMD1 M_SLDMD2 M_SLDKB
M_SLCTR1 M_SLCTR2 M_FBOX M_CBOX M_MBOX M_FWALK1 M_CWALK1 M_MWALK1 CHESSALL CHESSC BORDT BORDB BORDL
BORDR BORDTL BORDTR BORDBL BORDBR FBULA0 FBULB0 FBULC0 FBULD0 FBULE0 FBULF0 FBULG0
""".split()

# Runs found by their first name plus an index (sb_bar.c SB_Init,
# SB_SetClassData, DrINumber; mn_menu.c DrawClassMenu), each with its count.
PATCH_RUNS = [("IN", 10), ("SMALLIN", 10), ("INRED", 10), ("SPFLY", 16), ("SPMINO", 16), ("SPBOOT", 16),
              ("SPSHLD", 16), ("WPSLOT", 3), ("WPFULL", 3),
              ("M_FWALK", 4), ("M_CWALK", 4), ("M_MWALK", 4)]
# wpiecef1 + class: three consecutive pieces per number.
PIECE_RUNS = [["WPIECEF%d" % n, "WPIECEC%d" % n, "WPIECEM%d" % n] for n in (1, 2, 3)]
# "chain" + class and "lifegem" + MAXPLAYERS * class + player: a bare first name.
PIECE_RUNS += [["CHAIN", "CHAIN2", "CHAIN3"], ["LIFEGEM"] + ["LIFEGEM%d" % i for i in range(1, 24)]]

# Full screens read as 320x200 raw pages (h2_main.c PageDrawer, in_lude.c,
# f_finale.c), and STARTUP (st_start.c) for a graphical start.
RAW_PAGES = ["TITLE", "HELP1", "HELP2", "CREDIT", "INTERPIC", "FINALE1", "FINALE2", "FINALE3"]

# Texts: in_lude.c ClusMsgLumpNames, f_finale.c F_StartFinale.
TEXTS = ["CLUS1MSG", "CLUS2MSG", "CLUS3MSG", "CLUS4MSG", "CLUS5MSG", "WIN1MSG", "WIN2MSG", "WIN3MSG"]

NUM_PALETTES = 28  # p_local.h: red 1-8, bonus 9-12, poison 13-20, ice 21, holy 22-24, scourge 25-27
FLAT_SIZE = 64 * 64


def read_wad(path):
    with open(path, "rb") as f:
        raw = f.read()
    if len(raw) < 12 or raw[:4] not in (b"IWAD", b"PWAD"):
        raise ValueError("%s is not a WAD" % path)
    count, offset = struct.unpack_from("<ii", raw, 4)
    if count < 0 or offset < 12 or offset + 16 * count > len(raw):
        raise ValueError("%s has a directory outside the file" % path)
    lumps = []
    for i in range(count):
        position, size, name = struct.unpack_from("<ii8s", raw, offset + 16 * i)
        if position < 0 or size < 0 or position + size > len(raw):
            raise ValueError("%s has a lump outside the file (entry %d)" % (path, i))
        lumps.append((name.split(b"\0")[0].decode("latin-1").upper(), raw[position:position + size]))
    return lumps


def write_wad(path, lumps):
    """Writes an IWAD; lumps with the same bytes share one copy."""
    body, directory, stored = bytearray(), bytearray(), {}
    for name, data in lumps:
        if data not in stored:
            stored[data] = 12 + len(body)
            body += data
        directory += struct.pack("<ii8s", stored[data] if data else 0, len(data), name.encode("latin-1"))
    with open(path + ".part", "wb") as f:
        f.write(b"IWAD" + struct.pack("<ii", len(lumps), 12 + len(body)) + body + directory)
    os.replace(path + ".part", path)


def patch(width, height, colour):
    """A Doom picture of one colour: one post per column (r_data.c
    R_GenerateComposite, v_video.c V_DrawPatch)."""
    columns, offsets = bytearray(), []
    start = 8 + 4 * width
    for x in range(width):
        offsets.append(start + len(columns))
        columns += bytes([0, height, 0]) + bytes([colour]) * height + bytes([0, 0xFF])
    return struct.pack("<hhhh", width, height, 0, 0) + b"".join(struct.pack("<i", o) for o in offsets) + columns


def sprite_patch(colour):
    # Centred on its spot and standing on the floor (r_things.c R_ProjectSprite).
    data = bytearray(patch(16, 32, colour))
    struct.pack_into("<hh", data, 4, 8, 32)
    return bytes(data)


def palettes(freedoom_playpal):
    """28 palettes: Freedoom's normal, red and bonus ones where it has them,
    tinted copies of the normal one for poison, ice, holy and scourge."""
    base = freedoom_playpal[:768]

    def tinted(rgb, amount):
        out = bytearray(768)
        for i in range(768):
            out[i] = base[i] + (rgb[i % 3] - base[i]) * amount // 8
        return bytes(out)
    result = [base]
    for i in range(1, 13):
        result.append(freedoom_playpal[768 * i:768 * (i + 1)] if len(freedoom_playpal) >= 768 * (i + 1)
                      else tinted((255, 0, 0) if i < 9 else (215, 186, 69), 1 + (i - 1) % 8))
    result += [tinted((0, 255, 0), 1 + i) for i in range(8)]
    result.append(tinted((0, 0, 255), 4))
    result += [tinted((255, 255, 255), 1 + i) for i in range(3)]
    result += [tinted((150, 110, 0), 1 + i) for i in range(3)]
    assert len(result) == NUM_PALETTES
    return b"".join(result)


def table_names(path):
    """The Hexen texture and flat names of a conversion table's
    [TEXTURES] and [FLATS] sections and its defaults."""
    textures, flats, section = set(), set(), None
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                section = line
                continue
            if "=" not in line:
                continue
            key, value = (part.replace(" ", "").upper()[:8] for part in line.split("=", 1))
            if section == "[TEXTURES]" or key == "DEFAULTTEXTURE":
                textures.add(value)
            elif section == "[FLATS]" or key == "DEFAULTFLAT":
                flats.add(value)
    textures.discard("-")  # no texture
    return textures, flats


def map_names(path):
    """Texture and flat names every map of a PWAD uses."""
    textures, flats = set(), set()
    for name, data in read_wad(path):
        if name == "SIDEDEFS":
            for i in range(0, len(data) - 29, 30):
                for k in range(3):
                    textures.add(data[i + 4 + 8 * k:i + 12 + 8 * k].split(b"\0")[0].decode("latin-1").upper())
        elif name == "SECTORS":
            for i in range(0, len(data) - 25, 26):
                for k in range(2):
                    flats.add(data[i + 4 + 8 * k:i + 12 + 8 * k].split(b"\0")[0].decode("latin-1").upper())
    textures.discard("-")
    textures.discard("")
    flats.discard("")
    return textures, flats


def texture_lumps(names):
    """PNAMES and TEXTURE1 (r_data.c R_InitTextures): each texture one
    patch; walls 64 wide and 128 high, skies 256 by 128."""
    pnames = ["WALLPAT", "SKYPAT"]
    ordered = sorted(names)
    entries = []
    for name in ordered:
        sky = name.startswith("SKY")
        width, height, patch_index = (256, 128, 1) if sky else (64, 128, 0)
        entries.append(name.encode("latin-1").ljust(8, b"\0") + struct.pack("<ihhih", 0, width, height, 0, 1)
                       + struct.pack("<hhhhh", 0, 0, patch_index, 1, 0))
    header = struct.pack("<i", len(entries))
    offset = 4 + 4 * len(entries)
    directory = b""
    for entry in entries:
        directory += struct.pack("<i", offset)
        offset += len(entry)
    pnames_lump = struct.pack("<i", len(pnames)) + b"".join(n.encode().ljust(8, b"\0") for n in pnames)
    return pnames_lump, header + directory + b"".join(entries), pnames


def mapinfo(maps):
    """One cluster; every map warps to its own number (p_setup.c
    InitMapInfo, P_TranslateMap) and leads to the next."""
    lines = []
    for n in range(1, maps + 1):
        lines += ['map %d "MAP%02d"' % (n, n), "warptrans %d" % n, "next %d" % (n % maps + 1), "cluster 1",
                  "sky1 SKY1 0", ""]
    return "\n".join(lines).encode()


def build(table, pwads, maps):
    playpal = colormap = None
    for path in FREEDOOM:
        if os.path.isfile(path):
            lumps = dict(read_wad(path))
            playpal, colormap = lumps.get("PLAYPAL"), lumps.get("COLORMAP")
            break
    if not playpal or not colormap:
        raise ValueError("Freedoom's PLAYPAL and COLORMAP not found (%s)" % ", ".join(FREEDOOM))
    textures, flats = table_names(table) if table else (set(), set())
    for pwad in pwads:
        t, f = map_names(pwad)
        textures |= t
        flats |= f
    textures |= set(SWITCH_TEXTURES) | set(SKY_TEXTURES)
    flats |= {"F_SKY", "FLTWAWA1"}  # r_plane.c R_InitSkyMap: skyflatnum; p_mobj.c looks up the water

    wall = patch(64, 128, 100)
    out = [("PLAYPAL", palettes(playpal)), ("COLORMAP", colormap),
           ("TINTTAB", bytes(i % 256 for i in range(256 * 256)))]  # v_video.c V_LoadTintTable: 256 x 256
    # r_draw.c R_InitTranslationTables: 3 x (MAXPLAYERS - 1) tables from TRANTBL0 on.
    out += [("TRANTBL%s" % "0123456789ABCDEFGHIJK"[i], bytes(range(256))) for i in range(21)]
    out += [("MAPINFO", mapinfo(maps)), ("SNDINFO", b"; no sounds\n"),
            ("SNDSEQ", b"".join(b":%s\nend\n" % s.encode() for s in SOUND_SEQUENCES)),
            ("ANIMDEFS", b"; no animations\n"),
            ("SNDCURVE", bytes(max(0, 127 - i // 16) for i in range(2025))),  # sounds.h MAX_SND_DIST
            ]
    # Songs started by name, looked up even with -nosound (s_sound.c
    # S_StartSongName): "chess" by p_setup.c P_SetupLevel, "orb" by the
    # graphical start, "hub" between clusters, "hall" and "orb" by the
    # finale, "hexen" by the title loop. Each an empty MUS.
    song = b"MUS\x1a" + struct.pack("<HHHHHH", 4, 16, 1, 0, 0, 0) + b"\x60\x00\x00\x00"
    out += [(name, song) for name in ("CHESS", "ORB", "HUB", "HALL", "HEXEN")]
    out += [(name, b"THE TEST IWAD HOLDS NO STORY.\n") for name in TEXTS]
    page = bytes([0]) * 64000
    out += [(name, page) for name in RAW_PAGES + ["STARTUP"]]
    # Status bar, menu and font pictures of one pixel: each is drawn where the
    # retail picture fits, and a larger one could cross the screen's edge,
    # a fatal "Bad V_DrawPatch" (v_video.c V_DrawPatch).
    dot = patch(1, 1, 200)
    out += [(name, dot) for name in NAMED_PATCHES]
    for prefix, count in PATCH_RUNS:
        out += [("%s%d" % (prefix, i), dot) for i in range(count)]
    for run in PIECE_RUNS:
        out += [(name, dot) for name in run]
    # Fonts: the glyph of character c is the lump FONTx_S + 1 + c - 33
    # (mn_menu.c MN_DrTextA, MN_DrTextB); 59 glyphs, "!" to "[".
    for font in ("FONTA", "FONTAY", "FONTB"):
        out.append((font + "_S", b""))
        out += [("%s%02d" % (font, i), dot) for i in range(1, 60)]
        out.append((font + "_E", b""))
    pnames_lump, texture1, patch_names = texture_lumps(textures)
    out += [("PNAMES", pnames_lump), ("TEXTURE1", texture1)]
    out += [("P_START", b""), ("WALLPAT", wall), ("SKYPAT", patch(256, 128, 200)), ("P_END", b"")]
    # The sky patch's own lump: with neither SKY1 nor MAP05 the engine plays
    # as the four-map demo version (h2_main.c D_DoomMain).
    out += [("SKY1", patch(256, 128, 200))]
    out += [("F_START", b"")] + [(name, bytes([90]) * FLAT_SIZE) for name in sorted(flats)] + [("F_END", b"")]
    out.append(("S_START", b""))
    for entry in SPRITES:
        name, last = entry[:4], entry[4]
        for frame in range(ord(last) - ord("A") + 1):
            out.append(("%s%s0" % (name, chr(ord("A") + frame)), sprite_patch(180)))
    out.append(("S_END", b""))
    # dsda-doom takes an IWAD without MAP05 for the shareware version, which
    # it refuses; a bare marker is enough, and no test plays the IWAD's maps.
    out.append(("MAP05", b""))
    return out


def main():
    parser = argparse.ArgumentParser(description="Builds a Hexen test IWAD from free data.")
    parser.add_argument("out")
    parser.add_argument("pwads", nargs="*", help="PWADs whose maps' textures and flats get stubs")
    parser.add_argument("--table", help="a conversion table whose Hexen names get stubs")
    parser.add_argument("--maps", type=int, default=60, help="maps MAPINFO lists (default 60)")
    args = parser.parse_args()
    try:
        write_wad(args.out, build(args.table, args.pwads, args.maps))
    except (OSError, ValueError) as e:
        print("test_iwad.py: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
