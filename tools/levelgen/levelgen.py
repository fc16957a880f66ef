#!/usr/bin/env python3
"""Writes the data of the game's own levels from the designs below.

    tools/levelgen/levelgen.py            writes the files and checks the designs
    tools/levelgen/levelgen.py --check    only checks

Output (the committed files are the data; re-run this after changing a design):
    data/levels/<level>.lev
    data/levels/<theme>/mobj/*.mobj           for the themes designed here
    tools/assetgen/level_plans.hpp            outlines for the level previews

The `arena` level and its `proto` object files are written by hand; only its
plan for the preview is kept here, checked by the rules for spawn points and
against the spawn points and pickups of data/levels/arena.lev.

World units: y grows upwards, headings are degrees counter-clockwise with 0
facing +y. Floor tiles are 20 x 20, wall tiles 10 x 10.
"""

import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def fmt(v):
    """A number as the files write it: integers without a point."""
    if abs(v - round(v)) < 1e-6:
        return str(int(round(v)))
    return ("%.3f" % v).rstrip("0").rstrip(".")


# --- object files -------------------------------------------------------------

class Theme:
    def __init__(self, name):
        self.name = name
        self.files = {}

    def add(self, name, text):
        if name in self.files and self.files[name] != text:
            raise ValueError("two different object files named " + name)
        self.files[name] = text
        return name

    def tile(self, name, layer, radius, cell, solid=None):
        """A tile of the floor (layer 1) or wall atlas (2 low wall, 3 wall)."""
        return self.add(name, solid_block(solid) + "layer: %d\ntype: tile\nanim: static\n%s\n(%d %d)\nchildren: 0\n"
                        % (layer, fmt(radius), cell[0], cell[1]))

    def sprite(self, name, layer, blend, anim, radius, image, aspect=1):
        return self.add(name, "solid: 0\nlayer: %d\ntype: %s\nanim: %s\n%s\n%s %s\nchildren: 0\n"
                        % (layer, blend, anim, fmt(radius), fmt(aspect), image))

    def group(self, name, children, solid=None):
        """A group: an optional solid and children (name, dx, dy, dz)."""
        text = solid_block(solid) + "layer: 0\ntype: group\nanim: static\n0\n(0 0)\nchildren: %d\n" % len(children)
        text += "".join("%s %s %s %s\n" % (c[0], fmt(c[1]), fmt(c[2]), fmt(c[3] if len(c) > 3 else 0)) for c in children)
        return self.add(name, text)


def solid_block(points):
    if not points:
        return "solid: 0\n"
    return "solid: 1\nscale: 1\npoints: %s;\n" % ", ".join("(%s %s)" % (fmt(x), fmt(y)) for x, y in points)


def box_points(w, h):
    """Clockwise outline of a w x h box centred on the origin."""
    return [(-w / 2, h / 2), (w / 2, h / 2), (w / 2, -h / 2), (-w / 2, -h / 2)]


def turn(points, angle, x, y):
    a = math.radians(angle)
    c, s = math.cos(a), math.sin(a)
    return [(x + px * c - py * s, y + px * s + py * c) for px, py in points]


# --- levels -------------------------------------------------------------------

WALL, LOW, OVERHANG = "PLAN_WALL", "PLAN_LOW", "PLAN_OVERHANG"


class Level:
    def __init__(self, name, theme, width, height, title, players, background, shadow):
        self.name, self.theme = name, theme
        self.width, self.height = width, height
        self.title, self.players = title, players
        self.background, self.shadow = background, shadow
        self.objects = []     # lines of items (name, x, y, z, angle)
        self.spawn = []
        self.waypoints = []
        self.pickups = []
        self.solids = []      # world outlines, for the checks and the plan
        self.shapes = []      # (kind, outline) for the preview
        self.wall_cells = set()  # grid cells (x // 10, y // 10) covered by walls

    def line(self, items):
        if items:
            self.objects.append(items)

    def place(self, name, x, y, z=0, angle=0, solid=None, kind=WALL):
        """Places an object; `solid` is its outline in its own frame."""
        self.objects.append([(name, x, y, z, angle)])
        if solid:
            world = turn(solid, angle, x, y)
            self.solids.append(world)
            self.shapes.append((kind, world))

    def overhang(self, x0, y0, x1, y1):
        self.shapes.append((OVERHANG, [(x0, y1), (x1, y1), (x1, y0), (x0, y0)]))

    def write(self):
        out = ["size: %s %s" % (fmt(self.width), fmt(self.height)),
               "tilt: 0",
               "title: " + self.title,
               "players: " + self.players,
               "background: " + " ".join(fmt(v) for v in self.background),
               "shadow: " + " ".join(fmt(v) for v in self.shadow),
               "music: none",
               "theme: " + self.theme]

        def listing(label, items, per_line):
            rows = [", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line)]
            return label + " " + ",\n ".join(rows) + ";"

        out.append(listing("spawn:", ["%s %s %s" % tuple(fmt(v) for v in s) for s in self.spawn], 6))
        out.append(listing("waypoints:", ["%s %s %s" % tuple(fmt(v) for v in w) for w in self.waypoints], 6))
        out.append(listing("pickups:", ["%s %s %s %s" % tuple(fmt(v) for v in p) for p in self.pickups], 4))
        # One line per group of placements; single placements four to a line.
        merged, current = [], []
        for items in self.objects:
            text = ", ".join("%s %s %s %s %s" % (n, fmt(x), fmt(y), fmt(z), fmt(a)) for n, x, y, z, a in items)
            if len(items) > 1:
                if current:
                    merged.append(", ".join(current))
                    current = []
                merged.append(text)
                continue
            current.append(text)
            if len(current) == 4:
                merged.append(", ".join(current))
                current = []
        if current:
            merged.append(", ".join(current))
        out.append("objects: " + ",\n ".join(merged) + ";")
        return "\n".join(out) + "\n"


# --- geometry checks ----------------------------------------------------------

def ray_hit(level, px, py, dx, dy):
    """Distance along the ray to the nearest solid edge, or None."""
    best = None
    for poly in level.solids:
        n = len(poly)
        for i in range(n):
            ax, ay = poly[i]
            bx, by = poly[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            den = dx * ey - dy * ex
            if abs(den) < 1e-12:
                continue
            t = ((ax - px) * ey - (ay - py) * ex) / den
            s = ((ax - px) * dy - (ay - py) * dx) / den
            if t > 1e-9 and -1e-9 <= s <= 1 + 1e-9 and (best is None or t < best):
                best = t
    return best


def seg_dist(p, a, b):
    ax, ay = a
    bx, by = b
    px, py = p
    ex, ey = bx - ax, by - ay
    l2 = ex * ex + ey * ey
    t = 0 if l2 == 0 else max(0, min(1, ((px - ax) * ex + (py - ay) * ey) / l2))
    return math.hypot(ax + t * ex - px, ay + t * ey - py)


def inside(poly, x, y):
    sign = 0
    n = len(poly)
    for i in range(n):
        ax, ay = poly[i]
        bx, by = poly[(i + 1) % n]
        c = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        if abs(c) < 1e-9:
            continue
        s = 1 if c > 0 else -1
        if sign and s != sign:
            return False
        sign = s
    return True


def dist_to_solids(level, x, y):
    d = float("inf")
    for poly in level.solids:
        if inside(poly, x, y):
            return 0
        for i in range(len(poly)):
            d = min(d, seg_dist((x, y), poly[i], poly[(i + 1) % len(poly)]))
    return d


def segments_cross(a, b, c, d):
    def orient(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    o1, o2, o3, o4 = orient(a, b, c), orient(a, b, d), orient(c, d, a), orient(c, d, b)
    return (o1 > 0) != (o2 > 0) and (o3 > 0) != (o4 > 0)


def sight_clearance(level, a, b):
    """Smallest distance of the segment a-b to any solid (0 when it crosses one)."""
    d = float("inf")
    for poly in level.solids:
        n = len(poly)
        for i in range(n):
            p, q = poly[i], poly[(i + 1) % n]
            if segments_cross(a, b, p, q):
                return 0
            d = min(d, seg_dist(p, a, b), seg_dist(q, a, b), seg_dist(a, p, q), seg_dist(b, p, q))
    return d


# A spawn point faces open floor: no solid within this many units straight
# ahead. A view shows 36.7 units above the ship in its middle: a nearer solid
# ahead stands on the player's first screen, in the way of the first flight
# and the first shot.
FREE_FLIGHT = 40


def free_flight(level, x, y, heading):
    """Distance from (x, y) along the heading to the nearest solid, or None."""
    a = math.radians(heading + 90)
    return ray_hit(level, x, y, math.cos(a), math.sin(a))


def spawn_problems(level, upper_players):
    """The rules for spawn points: enough of them, clear of the solids and of
    each other, facing open floor, none under a roof."""
    problems = []
    if len(level.spawn) < upper_players:
        problems.append("%d spawn points for %d players" % (len(level.spawn), upper_players))
    for x, y, h in level.spawn:
        d = dist_to_solids(level, x, y)
        if d < 5:
            problems.append("spawn (%s, %s) is %.1f from a solid" % (x, y, d))
        t = free_flight(level, x, y, h)
        if t is None or t < FREE_FLIGHT:
            problems.append("spawn (%s, %s, %s) faces a solid %.1f ahead" % (x, y, h, t or 0))
        # A ship spawning under a roof would be hidden from its own player.
        if any(kind == OVERHANG and inside(pts, x, y) for kind, pts in level.shapes):
            problems.append("spawn (%s, %s) lies under an overhang" % (x, y))
    for i, a in enumerate(level.spawn):
        for b in level.spawn[i + 1:]:
            if math.hypot(a[0] - b[0], a[1] - b[1]) < 10:
                problems.append("spawns (%s, %s) and (%s, %s) closer than 10" % (a[0], a[1], b[0], b[1]))
    return problems


def check(level, upper_players):
    problems = []
    for i, (x, y, _) in enumerate(level.spawn + level.waypoints):
        for deg in range(0, 360, 1):
            a = math.radians(deg)
            t = ray_hit(level, x, y, math.cos(a), math.sin(a))
            if t is None:
                problems.append("open towards %d from (%s, %s)" % (deg, x, y))
                break
            hx, hy = x + t * math.cos(a), y + t * math.sin(a)
            if not (-0.01 <= hx <= level.width + 0.01 and -0.01 <= hy <= level.height + 0.01):
                problems.append("ray %d from (%s, %s) leaves the level" % (deg, x, y))
                break
    problems += spawn_problems(level, upper_players)
    order = sorted(level.waypoints, key=lambda w: w[2])
    orders = [w[2] for w in order]
    if orders != list(range(len(orders) - 1)) + [100]:
        problems.append("waypoint orders %s" % orders)
    for i in range(len(order)):
        a, b = order[i], order[(i + 1) % len(order)]
        c = sight_clearance(level, a[:2], b[:2])
        if c < 8:
            problems.append("waypoints %d -> %d: clearance %.1f" % (a[2], b[2], c))
    for x, y, _ in level.waypoints:
        d = dist_to_solids(level, x, y)
        if d < 8:
            problems.append("waypoint (%s, %s) is %.1f from a solid" % (x, y, d))
    for x, y, _, kind in level.pickups:
        d = dist_to_solids(level, x, y)
        need = 12 if kind == 1 else 6
        if d < need:
            problems.append("pickup (%s, %s) is %.1f from a solid" % (x, y, d))
    for s in level.spawn:
        if not any(sight_clearance(level, s[:2], w[:2]) > 0 for w in level.waypoints):
            problems.append("spawn (%s, %s) sees no waypoint" % (s[0], s[1]))
    return problems


# --- shared building blocks -----------------------------------------------------

def border(level, wall):
    w, h = level.width, level.height
    wall(level, -10, -10, w + 10, 0)
    wall(level, -10, h, w + 10, h + 10)
    wall(level, -10, 0, 0, h)
    wall(level, w, 0, w + 10, h)


def floor_grid(level, pick, patches=()):
    """Floor tiles of 20 x 20 over the whole level; pick(ix, iy, x, y) gives
    (object, angle). `patches` lays patches larger than a tile over the picks:
    (quarter, bases, points), where `quarter` holds a quarter of a round patch
    centred on its top-right corner and is laid four times, turned, round
    every point (a tile corner) whose four tiles are all among `bases`."""
    nx, ny = int(level.width // 20), int(level.height // 20)
    grid = {}
    for iy in range(ny):
        for ix in range(nx):
            x, y = 10 + 20 * ix, 10 + 20 * iy
            grid[(x, y)] = pick(ix, iy, x, y)
    for quarter, bases, points in patches:
        for px, py in points:
            around = [((px - 10, py - 10), 0), ((px + 10, py - 10), 90), ((px + 10, py + 10), 180), ((px - 10, py + 10), 270)]
            if all(at in grid and grid[at][0] in bases for at, _ in around):
                for at, angle in around:
                    grid[at] = (quarter, angle)
    for iy in range(ny):
        level.line([(grid[(x, y)][0], x, y, 0, grid[(x, y)][1]) for x, y in sorted(grid) if y == 10 + 20 * iy])


def hashed(ix, iy, salt):
    """A reproducible number in [0, 1) for a tile."""
    h = (ix * 73856093) ^ (iy * 19349663) ^ (salt * 83492791)
    h = (h ^ (h >> 13)) * 1274126177 & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def broad(x, y, salt, scale=70.0):
    """Smooth value noise over the level, in [0, 1): zones larger than a tile."""
    gx, gy = x / scale, y / scale
    ix, iy = int(math.floor(gx)), int(math.floor(gy))
    tx, ty = gx - ix, gy - iy
    sx, sy = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    v = [[hashed(ix + i, iy + j, salt) for i in (0, 1)] for j in (0, 1)]
    top = v[0][0] + (v[0][1] - v[0][0]) * sx
    bottom = v[1][0] + (v[1][1] - v[1][0]) * sx
    return top + (bottom - top) * sy


def any_turn(ix, iy, salt):
    return 90 * int(hashed(ix, iy, salt) * 4)


# Wall pieces: every wall is 10 thick and lies on the 10 x 10 grid. Its
# solid is one box; its looks are one 10 x 10 tile per grid cell, chosen by
# the cell's neighbours: a cap where a wall ends, straight pieces along it,
# corners, tees and crossings where walls meet, each turned to face the way
# the wall goes. Sides a piece leaves open, in its own frame:
R, U, L, D = 1, 2, 4, 8
PIECE_OPEN = {"run": L | R, "cap": R, "corner": R | U, "tee": L | R | U, "cross": L | R | U | D}


def turned_sides(mask, angle):
    """The open sides of a piece turned counter-clockwise by `angle` (a multiple of 90)."""
    for _ in range(int(angle // 90) % 4):
        mask = ((mask << 1) | (mask >> 3)) & 15   # R -> U -> L -> D -> R
    return mask


class WallKit:
    """The wall pieces of a theme: object names of the straight piece, its
    accents (every `accents[k]` replaces the k-th straight piece of a
    pattern of `period`), the cap, corner, tee and crossing."""

    def __init__(self, theme, cells, accents, period):
        self.theme = theme
        self.cells = cells
        self.accents = accents
        self.period = period

    def tile(self, name, cell):
        """The object file of a piece, written once a level lays it."""
        return self.theme.tile("w_" + name, 3, 5, cell)

    def wall(self, level, x0, y0, x1, y1):
        """A wall box on the grid: its solid now, its tiles in lay()."""
        w, h = x1 - x0, y1 - y0
        vertical = h > w
        length, thick = (h, w) if vertical else (w, h)
        assert thick == 10 and length % 10 == 0 and x0 % 10 == 0 and y0 % 10 == 0, (x0, y0, x1, y1)
        name = self.theme.group("wall_%d" % length, [], box_points(length, 10))
        level.place(name, (x0 + x1) / 2, (y0 + y1) / 2, 0, 90 if vertical else 0, box_points(length, 10))
        for ix in range(int(x0 // 10), int(x1 // 10)):
            for iy in range(int(y0 // 10), int(y1 // 10)):
                level.wall_cells.add((ix, iy))

    @staticmethod
    def sides(cells, ix, iy):
        """The sides of grid cell (ix, iy) where the wall goes on."""
        return (((ix + 1, iy) in cells) * R | ((ix, iy + 1) in cells) * U |
                ((ix - 1, iy) in cells) * L | ((ix, iy - 1) in cells) * D)

    def piece(self, cells, ix, iy):
        """(object, angle) of the tile in grid cell (ix, iy)."""
        mask = self.sides(cells, ix, iy)
        for kind, open_sides in PIECE_OPEN.items():
            for angle in (0, 90, 180, 270):
                if turned_sides(open_sides, angle) == mask:
                    name, cell = kind, self.cells[kind]
                    # Accents only between two straight pieces: ends and
                    # joints stay plain.
                    dx, dy = (1, 0) if angle == 0 else (0, 1)
                    if kind == "run" and self.sides(cells, ix - dx, iy - dy) == mask == self.sides(cells, ix + dx, iy + dy):
                        along = ix if angle == 0 else iy
                        name, cell = self.accents.get((along * 7 + (iy if angle == 0 else ix) * 3) % self.period, (name, cell))
                    return self.tile(name, cell), angle
        raise ValueError("wall cell (%d, %d) without a piece: open sides %d" % (ix, iy, mask))

    def lay(self, level):
        cells = level.wall_cells
        for ix, iy in cells:
            # Walls are one tile thick: two by two cells would be a block.
            assert not {(ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1)} <= cells, (ix, iy)
        for iy in sorted({c[1] for c in cells}):
            level.line([(name, 10 * ix + 5, 10 * iy + 5, 0, angle)
                        for ix in sorted(c[0] for c in cells if c[1] == iy)
                        for name, angle in [self.piece(cells, ix, iy)]])


# Outlines of solids that an object file and the level's placements of it
# share: the corner wedge of both designs, the foundry's pit and the polar
# base's crystals.
WEDGE_PTS = [(-10, -10), (-10, 10), (10, -10)]
PIT_PTS = box_points(24, 24)
CRYSTAL_PTS = [(-2, 5), (2, 5), (5, 2), (5, -2), (2, -5), (-2, -5), (-5, -2), (-5, 2)]
BIG_CRYSTAL_PTS = [(x * 2, y * 2) for x, y in CRYSTAL_PTS]


def build(theme, lv, backdrop, floors, walls, objects, overhead, spawns):
    """A level from its design's parts, laid in this order: the backdrop,
    the floors, the walls, the objects, the overhead layer, the spawns.
    `theme` is (theme, floor tiles by name, wall kit)."""
    th, fl, kit = theme
    lv.line([backdrop])
    floors(lv, fl)
    walls(lv, kit)
    objects(lv)
    overhead(lv)
    spawns(lv)
    return th, lv


# --- crucible: a foundry for 4 to 10 ----------------------------------------------

def crucible_theme():
    """The foundry's object files: floor tiles (by name), the wall kit,
    overhangs, sprites and the solid objects."""
    th = Theme("foundry")
    # Tiles.
    fl = {"plate": th.tile("fl_plate", 1, 10, (0, 0)), "tread": th.tile("fl_tread", 1, 10, (0, 1)),
          "grate": th.tile("fl_lavagrate", 1, 10, (0, 2)), "hazard": th.tile("fl_hazard", 1, 10, (0, 3)),
          "concrete": th.tile("fl_concrete", 1, 10, (1, 0)), "channel": th.tile("fl_channel", 1, 10, (1, 1)),
          "bend": th.tile("fl_bend", 1, 10, (1, 2)), "pad": th.tile("fl_healpad", 1, 10, (1, 3)),
          "scorch": th.tile("fl_scorch", 1, 10, (2, 0)), "oil": th.tile("fl_oil", 1, 10, (2, 2)),
          "oil_patch": th.tile("fl_oil_patch", 1, 10, (2, 3)), "blast": th.tile("fl_blast", 1, 10, (3, 0)),
          "worn": th.tile("fl_worn", 1, 10, (3, 1)), "patched": th.tile("fl_patched", 1, 10, (3, 2)),
          "rust": th.tile("fl_rust", 1, 10, (3, 3))}
    kit = WallKit(th, {"run": (0, 0), "cap": (0, 3), "corner": (3, 1), "tee": (3, 2), "cross": (3, 3)},
                  {3: ("pipes", (0, 1)), 7: ("vent", (0, 2)), 9: ("hazard", (2, 2))}, 11)
    th.tile("oh_catwalk", 3, 10, (1, 3))
    th.tile("oh_pipes", 3, 10, (2, 0))
    th.tile("oh_girder", 3, 10, (2, 3))

    # Sprites.
    th.sprite("backdrop", 0, "alpha", "static", 220, "backdrop.png")
    th.sprite("lava_glow", 1, "add", "fade_loop 90 255 120 40", 16, "lavaglow.png")
    th.sprite("pit_glow", 1, "add", "fade_loop 140 255 70 0", 26, "lavaglow.png")
    th.sprite("molten_pool", 1, "alpha", "loop 4 4 9", 12, "molten.png")
    th.sprite("warn_lamp", 3, "add", "loop 4 4 4", 7, "warnlight.png")
    th.sprite("steam", 2, "alpha", "fade_loop 0 200 160 120", 14, "steam.png")
    th.sprite("embers", 2, "add", "loop 1 8 7", 9, "embers.png")
    th.sprite("furnace_glow", 3, "add", "fade_forth 60 255 90 30", 9, "lavaglow.png")

    # Solid objects with their own looks.
    th.tile("crate", 2, 4, (1, 0), box_points(8, 8))
    th.tile("tank", 2, 5, (1, 1), box_points(10, 10))
    th.tile("press", 2, 10, (2, 1), box_points(20, 20))
    th.tile("wedge", 2, 10, (1, 2), WEDGE_PTS)
    th.tile("pit_floor", 1, 12, (2, 1))
    th.tile("pit_rim", 2, 12, (3, 0))
    th.group("pit", [("pit_floor", 0, 0), ("molten_pool", 0, 0, 1), ("pit_glow", 0, 0, 2), ("pit_rim", 0, 0),
                     ("embers", 0, 0, 4)], PIT_PTS)
    return th, fl, kit


def crucible_floors(lv, fl):
    # Floors: tread plate in the corridors, iron plates in the hall, molten
    # channels running from the pit towards the hall, a heal pad in the
    # middle. Zones of rusty plates and worn tread, oil stains and blast
    # marks larger than a tile, and plates turned every way break the grid.
    def pick(ix, iy, x, y):
        in_hall = 60 <= x <= 180 and 40 <= y <= 140
        if in_hall:
            if (x, y) in ((70, 50), (170, 50), (70, 130), (170, 130)):
                return fl["grate"], 0
            if (ix * 3 + iy) % 7 == 0 and (ix + iy) % 2 == 0:
                return fl["scorch"], any_turn(ix, iy, 12)
            if broad(x, y, 21) > 0.55:
                return fl["rust"], any_turn(ix, iy, 13)
            if hashed(ix, iy, 14) < 0.12:
                return fl["oil"], any_turn(ix, iy, 15)
            return fl["plate"], any_turn(ix, iy, 16)
        if y in (30, 150) and 60 < x < 180:          # hazard paint along the hall walls
            return fl["hazard"], 180 if y == 30 else 0
        if x == 10 and 20 < y < 160:               # molten channel along the west wall
            return fl["channel"], 0
        if 0 < x < 60 or 180 < x < 240:
            if (ix + 2 * iy) % 5 == 0:
                return (fl["patched"] if hashed(ix, iy, 17) < 0.5 else fl["concrete"]), any_turn(ix, iy, 18)
        if broad(x, y, 22) < 0.38:
            return fl["worn"], 90 * (1 if 60 < x < 180 else 0) + 180 * int(hashed(ix, iy, 19) * 2)
        return fl["tread"], any_turn(ix, iy, 20)
    floor_grid(lv, pick, [(fl["blast"], {fl["plate"], fl["rust"], fl["oil"]}, [(100, 120), (140, 60)]),
                          (fl["oil_patch"], {fl["tread"], fl["worn"]}, [(40, 40), (200, 140), (200, 60), (40, 120)])])
    lv.line([("fl_healpad", 120, 90, 0, 0)])


def crucible_walls(lv, kit):
    border(lv, kit.wall)
    # The hall: a square ring with a 40 wide door in the middle of each side.
    for x0, x1 in ((60, 100), (140, 180)):
        kit.wall(lv, x0, 40, x1, 50)
        kit.wall(lv, x0, 130, x1, 140)
    for y0, y1 in ((40, 70), (110, 140)):
        kit.wall(lv, 60, y0, 70, y1)
        kit.wall(lv, 170, y0, 180, y1)
    kit.lay(lv)


def crucible_objects(lv):
    # Corner deflectors.
    for x, y, a in ((10, 10, 0), (230, 10, 90), (230, 170, 180), (10, 170, 270)):
        lv.place("wedge", x, y, 0, a, WEDGE_PTS, LOW)
    # West wing: the molten pit against the outer wall, with its glow.
    lv.place("pit", 12, 90, 0, 0, PIT_PTS, LOW)
    # East wing: two presses against the outer wall.
    lv.place("press", 230, 66, 0, 0, box_points(20, 20), LOW)
    lv.place("press", 230, 114, 0, 0, box_points(20, 20), LOW)
    # Cover in the hall around the station, and in the corridors off the patrol line.
    for x, y in ((92, 68), (148, 112)):
        lv.place("crate", x, y, 0, 0, box_points(8, 8), LOW)
    for x, y in ((148, 68), (92, 112)):
        lv.place("tank", x, y, 0, 0, box_points(10, 10), LOW)
    for x, y, a in ((84, 31, 10), (160, 31, 0), (80, 149, 0), (156, 149, 15)):
        lv.place("crate", x, y, 0, a, box_points(8, 8), LOW)


def crucible_overhead(lv):
    """Overhangs and lights."""
    # Overhangs: catwalks over the north and south doors, pipes over the wings.
    for x, y in ((120, 10), (120, 30)):
        lv.line([("oh_catwalk", x, y, 0, 0), ("oh_catwalk", x, 180 - y, 0, 0)])
    lv.overhang(110, 0, 130, 40)
    lv.overhang(110, 140, 130, 180)
    lv.line([("oh_pipes", x, 150, 0, 0) for x in (10, 30, 50)])
    lv.overhang(0, 140, 60, 160)
    lv.line([("oh_girder", 190 + 20 * i, 30, 0, 0) for i in range(3)])
    lv.overhang(180, 20, 240, 40)

    # Lights.
    lv.line([("lava_glow", 10, 45, 1, 0), ("lava_glow", 10, 135, 1, 0), ("steam", 230, 66, 6, 0), ("steam", 230, 114, 6, 40)])
    lv.line([("warn_lamp", 65, 75, 3, 0), ("warn_lamp", 175, 105, 3, 0), ("warn_lamp", 105, 45, 3, 0), ("warn_lamp", 135, 135, 3, 0)])
    lv.line([("furnace_glow", x, y, 2, 0) for x, y in ((70, 50), (170, 50), (70, 130), (170, 130))])
    lv.line([("embers", 120, 90, 3, 0)])


def crucible_spawns(lv):
    """Spawn points, the bots' waypoints and the pickups."""
    lv.spawn = [(20, 35, 315), (220, 48, 45), (220, 145, 135), (20, 130, 225),
                (55, 18, 270), (185, 18, 90), (185, 162, 90), (55, 162, 270),
                (120, 62, 0), (120, 118, 180), (40, 115, 225), (205, 90, 90)]
    lv.waypoints = [(40, 18, 0), (120, 18, 1), (200, 18, 2), (200, 90, 3), (200, 162, 4), (120, 162, 5),
                    (120, 90, 6), (80, 90, 7), (42, 90, 8), (42, 45, 100)]
    lv.pickups = [(120, 90, 40, 1), (45, 162, 20, 0), (195, 18, 20, 0), (212, 90, 25, 0), (40, 65, 25, 0)]


def crucible():
    lv = Level("crucible", "foundry", 240, 180, "Crucible", "4-10", (14, 9, 6, 255), (0, 0, 0, 0.55))
    return build(crucible_theme(), lv, ("backdrop", 120, 90, -40, 0),
                 crucible_floors, crucible_walls, crucible_objects, crucible_overhead, crucible_spawns)


# --- glacier: a polar base for 8 to 16 -----------------------------------------------

def glacier_theme():
    """The polar base's object files: floor tiles (by name), the wall kit,
    overhangs, sprites and the solid objects."""
    th = Theme("cryo")
    fl = {"panel": th.tile("fl_panel", 1, 10, (0, 0)), "frost": th.tile("fl_frost", 1, 10, (0, 1)),
          "ice": th.tile("fl_ice", 1, 10, (0, 2)), "snow_b": th.tile("fl_snow_b", 1, 10, (0, 3)),
          "snow": th.tile("fl_snow", 1, 10, (1, 0)), "lane": th.tile("fl_lane", 1, 10, (1, 1)),
          "pad": th.tile("fl_pad", 1, 10, (1, 2)), "chevron": th.tile("fl_chevron", 1, 10, (1, 3)),
          "tech": th.tile("fl_tech", 1, 10, (2, 0)), "drift": th.tile("fl_drift", 1, 10, (2, 1)),
          "hatch": th.tile("fl_hatch", 1, 10, (2, 2)), "frost_patch": th.tile("fl_frost_patch", 1, 10, (2, 3)),
          "pond": th.tile("fl_pond", 1, 10, (3, 0)), "rock": th.tile("fl_rock", 1, 10, (3, 1)),
          "tech_glow": th.tile("fl_tech_glow", 1, 10, (3, 2)), "grimy": th.tile("fl_grimy", 1, 10, (3, 3))}
    kit = WallKit(th, {"run": (0, 0), "cap": (0, 3), "corner": (3, 0), "tee": (3, 1), "cross": (3, 2)},
                  {2: ("window", (0, 1)), 5: ("vent", (0, 2)), 8: ("window", (0, 1)), 10: ("beacon", (3, 3))}, 11)
    th.tile("oh_canopy", 3, 10, (1, 3))
    th.tile("oh_girder", 3, 10, (2, 3))

    th.sprite("aurora", 0, "alpha", "static", 260, "aurora.png", 2)
    th.sprite("blue_glow", 1, "add", "fade_loop 80 255 150 30", 14, "bluelight.png")
    th.sprite("blink", 3, "add", "fade_back 0 255 25 60", 4, "bluelight.png")
    th.sprite("radar", 1, "add", "loop 4 4 6", 9, "radar.png")
    th.sprite("snowfall", 3, "alpha", "loop 4 4 8", 30, "snowfall.png")
    th.sprite("fog", 2, "alpha", "fade_loop 40 180 300 100", 30, "fog.png")

    th.tile("crystal", 2, 5, (1, 0), CRYSTAL_PTS)
    th.tile("crystal_big", 2, 10, (1, 0), BIG_CRYSTAL_PTS)
    th.tile("tank", 2, 6, (1, 1), box_points(12, 12))
    th.tile("crate", 2, 4, (2, 0), box_points(8, 8))
    th.tile("console", 2, 5, (2, 1), box_points(10, 10))
    th.tile("dish", 2, 10, (2, 2), box_points(20, 20))
    th.tile("wedge", 2, 10, (1, 2), WEDGE_PTS)
    return th, fl, kit


def glacier_floors(lv, fl):
    small_crystals = ((110, 22), (250, 22), (110, 258), (250, 258), (20, 120), (340, 160), (20, 165), (340, 115))

    # Panels turned every way, with hatches here and there and grimy zones;
    # frost, frozen ponds, bare rock and pools of light larger than a tile.
    def pick(ix, iy, x, y):
        if 120 < x < 240 and 90 < y < 190:          # the atrium
            return fl["tech"], 0
        if x in (170, 190) and y in (70, 210):      # lanes into the atrium's doors
            return fl["chevron"], 180 if y == 70 else 0
        if 60 < y < 90 or 190 < y < 220:            # guide lines along the east-west halls
            return fl["lane"], 90
        if x < 40 or x > 320:                       # snow fields at the sides
            if y in (70, 230):
                return fl["drift"], 0
            # Two lays of snow, turned every way, so that no shape repeats.
            return fl["snow" if hashed(ix, iy, 37) < 0.5 else "snow_b"], any_turn(ix, iy, 38)
        if any(math.hypot(x - cx, y - cy) < 16 for cx, cy in small_crystals):
            return fl["ice"], 0                     # the crystals grow out of ice
        if x in (50, 310):
            return fl["frost"], any_turn(ix, iy, 31)
        if hashed(ix, iy, 32) < 0.1:
            return fl["hatch"], any_turn(ix, iy, 33)
        if broad(x, y, 34, 80) > 0.6:
            return fl["grimy"], any_turn(ix, iy, 35)
        return fl["panel"], any_turn(ix, iy, 36)
    floor_grid(lv, pick, [(fl["frost_patch"], {fl["panel"], fl["grimy"], fl["hatch"]},
                           [(80, 40), (280, 240), (240, 40), (120, 240), (80, 180), (280, 100)]),
                          (fl["pond"], {fl["snow"], fl["snow_b"]}, [(20, 40), (340, 180)]),
                          (fl["rock"], {fl["snow"], fl["snow_b"]}, [(340, 40), (20, 240), (20, 140)]),
                          (fl["tech_glow"], {fl["tech"]}, [(140, 120), (220, 160), (140, 160), (220, 120)])])
    lv.line([("fl_pad", 180, 140, 0, 0)])
    # Pads under the two side stations.
    lv.line([("fl_pad", x, y, 0, 0) for x, y in ((35, 140), (325, 140))])


def glacier_walls(lv, kit):
    border(lv, kit.wall)
    # The atrium in the middle: walls with 40 wide doors on every side.
    for x0, x1 in ((110, 160), (200, 250)):
        kit.wall(lv, x0, 80, x1, 90)
        kit.wall(lv, x0, 190, x1, 200)
    for y0, y1 in ((90, 120), (160, 190)):
        kit.wall(lv, 110, y0, 120, y1)
        kit.wall(lv, 240, y0, 250, y1)
    # Alcoves in the four corners, open towards the yards.
    kit.wall(lv, 0, 60, 60, 70)
    kit.wall(lv, 300, 60, 360, 70)
    kit.wall(lv, 0, 210, 60, 220)
    kit.wall(lv, 300, 210, 360, 220)
    # Long walls that split each wing into a snow field and a corridor.
    kit.wall(lv, 60, 110, 70, 170)
    kit.wall(lv, 290, 110, 300, 170)
    kit.lay(lv)


def glacier_objects(lv):
    # Cover: crystals and tanks round the middle station, dishes in the yards.
    for x, y in ((150, 115), (210, 165)):
        lv.place("crystal_big", x, y, 0, 0, BIG_CRYSTAL_PTS, LOW)
    for x, y in ((150, 165), (210, 115)):
        lv.place("tank", x, y, 0, 45, box_points(12, 12), LOW)
    for x, y in ((180, 40), (180, 240)):
        lv.place("dish", x, y, 0, 0, box_points(20, 20), LOW)
    for x, y, a in ((110, 22, 0), (250, 22, 20), (110, 258, 20), (250, 258, 0),
                    (20, 120, 0), (340, 160, 30), (20, 165, 30), (340, 115, 0)):
        lv.place("crystal", x, y, 0, a, CRYSTAL_PTS, LOW)
    for x, y in ((5, 5), (355, 275)):
        lv.place("console", x, y, 0, 0, box_points(10, 10), LOW)
    for x, y in ((350, 10), (10, 270)):
        lv.place("crate", x, y, 0, 0, box_points(8, 8), LOW)
    for x, y, a in ((10, 80, 0), (350, 80, 90), (350, 200, 180), (10, 200, 270)):
        lv.place("wedge", x, y, 0, a, WEDGE_PTS, LOW)


def glacier_overhead(lv):
    """Overhangs, lights and weather."""
    # Overhangs: glass canopies over the wing corridors, girders over the south and north doors.
    lv.line([("oh_canopy", x, y, 0, 0) for x in (80, 100, 260, 280) for y in (130, 150)])
    for x0 in (70, 250):
        lv.overhang(x0, 120, x0 + 40, 160)
    lv.line([("oh_girder", x, y, 0, 0) for x in (170, 190) for y in (85, 195)])
    lv.overhang(160, 75, 200, 95)
    lv.overhang(160, 185, 200, 205)

    # Lights and weather.
    lv.line([("radar", 180, 140, 1, 0), ("blue_glow", 35, 140, 1, 0), ("blue_glow", 325, 140, 1, 0)])
    lv.line([("blink", x, y, 3, 0) for x, y in ((115, 85), (245, 85), (115, 195), (245, 195))])
    lv.line([("blink", x, y, 3, 0) for x, y in ((65, 115), (65, 165), (295, 115), (295, 165))])
    lv.line([("snowfall", x, y, 4, 0) for x, y in ((30, 30), (330, 250), (30, 250), (330, 30))])
    lv.line([("fog", 30, 140, 2, 0), ("fog", 330, 140, 2, 0)])


def glacier_spawns(lv):
    """Spawn points, the bots' waypoints and the pickups."""
    lv.spawn = [(30, 35, 305), (330, 35, 55), (330, 245, 125), (30, 245, 235),
                (90, 25, 0), (270, 25, 0), (90, 255, 180), (270, 255, 180),
                (25, 95, 270), (25, 185, 270), (335, 95, 90), (335, 185, 90),
                (90, 100, 0), (90, 180, 180), (270, 100, 0), (270, 180, 180),
                (135, 140, 270), (225, 140, 90), (180, 100, 0), (180, 180, 180)]
    lv.waypoints = [(140, 140, 0), (180, 140, 1), (180, 102, 2), (180, 62, 3), (270, 45, 4), (270, 140, 5),
                    (270, 235, 6), (180, 218, 7), (90, 235, 8), (90, 140, 100)]
    lv.pickups = [(180, 140, 40, 1), (35, 140, 20, 1), (325, 140, 20, 1),
                  (130, 50, 20, 0), (230, 230, 20, 0), (30, 20, 20, 0), (330, 260, 20, 0),
                  (180, 120, 15, 0), (180, 160, 15, 0)]


def glacier():
    lv = Level("glacier", "cryo", 360, 280, "Glacier Station", "8-16", (4, 8, 16, 255), (0.02, 0.06, 0.12, 0.5))
    return build(glacier_theme(), lv, ("aurora", 180, 140, -40, 0),
                 glacier_floors, glacier_walls, glacier_objects, glacier_overhead, glacier_spawns)


# --- arena (hand-written level; its plan only) -------------------------------------

def arena_plan():
    """The arena's outlines, every one of them solid but the arch's roof, its
    spawn points and its pickups, as data/levels/arena.lev has them."""
    lv = Level("arena", "proto", 160, 120, "Proto Arena", "2-8", (8, 8, 16, 255), (0, 0, 0, 0.5))
    for x0, y0, x1, y1 in ((-10, -10, 170, 0), (-10, 120, 170, 130), (-10, -10, 0, 130), (160, -10, 170, 130)):
        lv.shapes.append((WALL, [(x0, y1), (x1, y1), (x1, y0), (x0, y0)]))
    lv.shapes.append((LOW, turn(box_points(8, 8), 45, 80, 60)))
    for x, y, a in ((12, 12, 0), (148, 12, 90), (148, 108, 180), (12, 108, 270)):
        lv.shapes.append((LOW, turn([(-5, -5), (-5, 5), (5, -5)], a, x, y)))
    for y in (54, 66):
        lv.shapes.append((LOW, turn(box_points(4, 4), 0, 40, y)))
    lv.solids = [pts for _, pts in lv.shapes]
    lv.overhang(98, 88, 118, 108)
    lv.spawn = [(20, 20, 315), (140, 20, 45), (140, 100, 135), (20, 100, 225), (80, 15, 330), (80, 105, 150),
                (15, 60, 270), (145, 60, 90)]
    lv.pickups = [(80, 35, 20, 0), (80, 85, 20, 0), (40, 60, 30, 1), (120, 60, 30, 1)]
    return lv


def level_file_list(path, label):
    """The items of a list of a level file, each a tuple of numbers."""
    with open(path) as f:
        text = f.read()
    start = text.index(label + ":") + len(label) + 1
    body = text[start:text.index(";", start)]
    return [tuple(float(v) for v in item.split()) for item in body.split(",") if item.strip()]


def arena_problems():
    """The arena plan against the rules for spawn points and against the
    hand-written level file."""
    lv = arena_plan()
    problems = spawn_problems(lv, int(lv.players.split("-")[-1]))
    path = os.path.join(ROOT, "data", "levels", "arena.lev")
    for label, planned in (("spawn", lv.spawn), ("pickups", lv.pickups)):
        if level_file_list(path, label) != [tuple(float(v) for v in item) for item in planned]:
            problems.append("the plan's %s list is not that of %s" % (label, os.path.relpath(path, ROOT)))
    return problems


# --- output ----------------------------------------------------------------------

def cf(v):
    """A C++ float literal."""
    text = fmt(round(v, 3))
    return text + (".0f" if "." not in text else "f")


def plan_source(levels):
    out = ["#pragma once",
           "// Outlines of the shipped levels for their previews. Written by",
           "// tools/levelgen/levelgen.py from the level designs; do not edit.",
           "",
           "#include <vector>",
           "",
           "namespace assetgen {",
           "",
           "enum PlanKind { PLAN_WALL, PLAN_LOW, PLAN_OVERHANG };",
           "enum MarkKind { PLAN_SPAWN, PLAN_AMMO, PLAN_HEALTH };",
           "",
           "struct PlanShape {",
           "    int kind;",
           "    int n;",
           "    float pts[8][2];",
           "};",
           "",
           "struct PlanMark {",
           "    int kind;",
           "    float x, y, heading;",
           "};",
           "",
           "struct LevelPlan {",
           "    const char* name;",
           "    const char* theme;",
           "    float width, height;",
           "    std::vector<PlanShape> shapes;",
           "    std::vector<PlanMark> marks;",
           "};",
           ""]
    for lv in levels:
        out.append("inline LevelPlan level_plan_%s() {" % lv.name)
        out.append('    return {"%s", "%s", %s, %s,' % (lv.name, lv.theme, cf(lv.width), cf(lv.height)))
        out.append("            {")
        for kind, pts in lv.shapes:
            assert len(pts) <= 8
            out.append("                {%s, %d, {%s}}," % (kind, len(pts), ", ".join("{%s, %s}" % (cf(x), cf(y)) for x, y in pts)))
        out.append("            },")
        out.append("            {")
        for x, y, h in lv.spawn:
            out.append("                {PLAN_SPAWN, %s, %s, %s}," % (cf(x), cf(y), cf(h)))
        for x, y, _, kind in lv.pickups:
            out.append("                {%s, %s, %s, 0.0f}," % ("PLAN_HEALTH" if kind == 1 else "PLAN_AMMO", cf(x), cf(y)))
        out.append("            }};")
        out.append("}")
        out.append("")
    out += ["inline const std::vector<LevelPlan>& level_plans() {",
            "    static const std::vector<LevelPlan> plans = {%s};" % ", ".join("level_plan_%s()" % lv.name for lv in levels),
            "    return plans;", "}", "", "}  // namespace assetgen", ""]
    return "\n".join(out)


def main():
    only_check = "--check" in sys.argv
    built = [crucible(), glacier()]
    problems = arena_problems()
    for p in problems:
        print("arena: %s" % p)
    ok = not problems
    for (th, lv), upper in zip(built, (10, 16)):
        problems = check(lv, upper)
        for p in problems:
            print("%s: %s" % (lv.name, p))
        ok = ok and not problems
        tiles = sum(len(items) for items in lv.objects)
        print("%s: %d spawn points, %d waypoints, %d pickups, %d solids, %d placements, %d object files"
              % (lv.name, len(lv.spawn), len(lv.waypoints), len(lv.pickups), len(lv.solids), tiles, len(th.files)))
    if only_check:
        return 0 if ok else 1
    for th, lv in built:
        folder = os.path.join(ROOT, "data", "levels", th.name, "mobj")
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            if old.endswith(".mobj") and old[:-5] not in th.files:
                os.remove(os.path.join(folder, old))
        for name, text in sorted(th.files.items()):
            with open(os.path.join(folder, name + ".mobj"), "w") as f:
                f.write(text)
        with open(os.path.join(ROOT, "data", "levels", lv.name + ".lev"), "w") as f:
            f.write(lv.write())
    with open(os.path.join(ROOT, "tools", "assetgen", "level_plans.hpp"), "w") as f:
        f.write(plan_source([arena_plan()] + [lv for _, lv in built]))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
