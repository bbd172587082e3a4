"""Writes Hexen demos (chocolate-doom's src/hexen g_game.c G_RecordDemo and
G_WriteDemoTiccmd): a header of skill, episode, map and eight (present,
class) pairs, then one ticcmd per tic, then the end marker 0x80.

The demos are always "longtics" ones (bit 0x10 of player one's present
byte): a turn is 16 bits, added to the player's angle shifted up 16
(p_user.c P_MovePlayer), so a demo turns to an exact angle.

Steering is dead reckoning: the writer follows the player's position with
the engine's own movement rules (p_user.c P_Thrust, p_mobj.c P_XYMovement:
thrust forwardmove * 2048 a tic, friction 0xe800, the stop below 0x1000
when no move is given, momentum capped at 30 units, and a wind where the
test says one blows), ignoring walls and other things, so walk_to() suits
open floors, and at() tells the writer where a wall or a teleport left the
player; a test reads where the player really ended up from a save
(hexen_save.py).
"""
import math
import struct

DEMO_MARKER = 0x80
HEADER_LONGTICS = 0x10
HEADER_NOMONSTERS = 0x02
MAX_PLAYERS = 8
FIGHTER, CLERIC, MAGE = 0, 1, 2

# ticcmd buttons (h2def.h): BT_ATTACK, BT_USE; a special button saves
# the game in a slot (g_game.c G_Ticker: BT_SPECIAL | BTS_SAVEGAME | slot << BTS_SAVESHIFT).
BT_ATTACK = 1
BT_USE = 2
BT_SPECIAL = 0x80
BTS_SAVEGAME = 2
BTS_SAVESHIFT = 2

FRACUNIT = 65536
FRICTION = 0xE800
STOPSPEED = 0x1000
MAXMOVE = 30 * FRACUNIT
# A running cleric's forwardmove (g_game.c forwardmove[1][1]); the demo's
# byte is used as given, whatever the class (p_user.c P_MovePlayer).
RUN = 0x32
# p_mobj.c P_XYMovement windTab: the weak, medium and strong wind of sector
# specials 40 to 51, pushing a moving player each tic.
WIND_WEAK, WIND_MEDIUM, WIND_STRONG = 2048 * 5, 2048 * 10, 2048 * 25
TIC_SIZE = 7  # forward, side, turn (16 bits), buttons, lookfly, arti


def tic(forward=0, side=0, turn=0, buttons=0):
    return struct.pack("<bbhBBB", forward, side, turn, buttons, 0, 0)


class Demo:
    """A demo of one player, built tic by tic, that tracks the player's
    position and angle as the engine will move it on an open floor."""

    def __init__(self, map_number, x, y, angle, skill=2, player_class=FIGHTER, monsters=True):
        present = 1 | HEADER_LONGTICS | (0 if monsters else HEADER_NOMONSTERS)
        self.header = bytes([skill, 1, map_number, present, player_class]) + bytes(2 * (MAX_PLAYERS - 1))
        self.tics = []
        # Map thing angles are degrees, spawned as ANG45 * (angle / 45) (p_mobj.c P_SpawnPlayer).
        self.angle = (angle // 45 * 45) * 65536 // 360 * 65536 & 0xFFFFFFFF
        self.x, self.y = x * FRACUNIT, y * FRACUNIT
        self.momx = self.momy = 0
        self.winds = None

    def wind(self, winds):
        """Winds from now on: winds(x, y) gives the direction in degrees and
        the thrust of the wind where the player stands, or None (p_mobj.c
        P_XYMovement: a wind pushes a player only while it moves)."""
        self.winds = winds
        return self

    def _step(self, forward=0, turn=0, buttons=0):
        self.tics.append(tic(forward, 0, turn, buttons))
        self.angle = (self.angle + (turn << 16)) & 0xFFFFFFFF
        if forward:
            radians = self.angle * 2 * math.pi / 2 ** 32
            thrust = forward * 2048
            self.momx += int(thrust * math.cos(radians))
            self.momy += int(thrust * math.sin(radians))
        blowing = self.winds and (self.momx or self.momy) and self.winds(*self.position())
        if blowing:
            degrees, thrust = blowing
            self.momx += int(thrust * math.cos(math.radians(degrees)))
            self.momy += int(thrust * math.sin(math.radians(degrees)))
        self.momx = max(-MAXMOVE, min(MAXMOVE, self.momx))
        self.momy = max(-MAXMOVE, min(MAXMOVE, self.momy))
        self.x += self.momx
        self.y += self.momy
        if not forward and abs(self.momx) < STOPSPEED and abs(self.momy) < STOPSPEED:
            self.momx = self.momy = 0
        else:
            self.momx = self.momx * FRICTION // FRACUNIT
            self.momy = self.momy * FRICTION // FRACUNIT

    def position(self):
        return self.x / FRACUNIT, self.y / FRACUNIT

    def at(self, x, y, angle=None):
        """Where the player stands now when the writer cannot follow: after
        a wall stopped it (its centre one radius, 16 for every class, from
        the wall) or a teleport moved it. Momentum is taken as spent."""
        self.x, self.y = x * FRACUNIT, y * FRACUNIT
        self.momx = self.momy = 0
        if angle is not None:
            self.angle = int(angle % 360 * 2 ** 32 / 360) & 0xFFFFFFFF
        return self

    def wait(self, tics):
        for _ in range(tics):
            self._step()
        return self

    def face(self, degrees):
        """Turns in one tic to an absolute angle (0 east, 90 north)."""
        target = int(degrees % 360 * 2 ** 32 / 360) & 0xFFFFFFFF
        delta = ((target - self.angle) >> 16) & 0xFFFF
        turn = delta - 0x10000 if delta >= 0x8000 else delta
        self._step(turn=turn)
        return self

    def face_point(self, x, y):
        px, py = self.position()
        return self.face(math.degrees(math.atan2(y - py, x - px)))

    def forward(self, tics, speed=RUN):
        for _ in range(tics):
            self._step(forward=speed)
        return self

    def walk_to(self, x, y, speed=RUN, limit=2000):
        """Runs toward the point, turned toward it anew each tic (so a push
        is steered out), each tic with the largest move that, left to coast
        from there, does not carry the player past it; then waits until the
        player stands still (or, in a wind, until it would have)."""
        self.face_point(x, y)
        for _ in range(limit):
            px, py = self.position()
            remaining = math.hypot(x - px, y - py) * FRACUNIT
            target = int(math.degrees(math.atan2(y - py, x - px)) % 360 * 2 ** 32 / 360) & 0xFFFFFFFF
            delta = ((target - self.angle) >> 16) & 0xFFFF
            turn = delta - 0x10000 if delta >= 0x8000 else delta
            radians = target * 2 * math.pi / 2 ** 32
            along = self.momx * math.cos(radians) + self.momy * math.sin(radians)
            move = next((m for m in range(speed, 0, -1)
                         if along + m * 2048 + self._coast(along + m * 2048) <= remaining), 0)
            if not move:
                break
            self._step(forward=move, turn=turn)
        return self.wait(self._stop_tics())

    def _coast(self, momentum):
        """How far (in fixed point) the player slides after a tic that
        moved it by momentum, with no move given from then on."""
        momentum, distance = momentum * FRICTION / FRACUNIT, 0.0
        while momentum >= STOPSPEED:
            distance += momentum
            momentum = momentum * FRICTION / FRACUNIT
        return distance

    def _stop_tics(self):
        momentum, tics = math.hypot(self.momx, self.momy), 1
        while momentum >= STOPSPEED:
            momentum = momentum * FRICTION / FRACUNIT
            tics += 1
        return tics

    def use(self):
        self._step(buttons=BT_USE)
        return self.wait(1)

    def save(self, slot=0):
        """A tic that saves the game in the slot: the tic asks for it, and
        the next tic's G_Ticker saves before the world moves (g_game.c
        G_Ticker, ga_savegame, G_DoSaveGame)."""
        self._step(buttons=BT_SPECIAL | BTS_SAVEGAME | slot << BTS_SAVESHIFT)
        return self.wait(1)

    def data(self):
        return self.header + b"".join(self.tics) + bytes([DEMO_MARKER])

    def write(self, path):
        with open(path, "wb") as f:
            f.write(self.data())
