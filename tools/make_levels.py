#!/usr/bin/env python3
"""Writes the level files and the two chapter tables of the sample content.

    tools/make_levels.py [--content DIR] [--only ID ...] [--report]

Output (committed as data):
    DIR/gres/levels/<id>.json        for ids 1..200, 10000..10009, 20000
    DIR/gres/dat/chapter_config.dat
    DIR/gres/dat/chapter_reward_config.dat

The first twelve levels are hand-made; the others come from a seeded generator
with a difficulty curve. Every level is played by a small simulation of the
board (hex grid, straight and banked shots, matching, drops, the goal kinds,
the boss, the descent and the over line) with a greedy player; the shot and
time limits and the star thresholds of generated levels are set from those
plays, and a hand-made level whose limits the simulated player cannot meet
stops the script. Standard library only; the output depends on nothing but
this file, so two runs write identical bytes.
"""

import argparse
import json
import math
import os
import sys

# ---------------------------------------------------------------------------
# Deterministic random numbers (independent of Python's own generator).


class Rng:
    def __init__(self, seed):
        self.state = (seed * 0x9E3779B97F4A7C15 + 0x1234567) & 0xFFFFFFFFFFFFFFFF

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def random(self):
        return (self.next64() >> 11) / float(1 << 53)

    def randint(self, lo, hi):
        return lo + self.next64() % (hi - lo + 1)

    def choice(self, seq):
        return seq[self.next64() % len(seq)]

    def chance(self, p):
        return self.random() < p

    def shuffle(self, seq):
        for i in range(len(seq) - 1, 0, -1):
            j = self.next64() % (i + 1)
            seq[i], seq[j] = seq[j], seq[i]


# ---------------------------------------------------------------------------
# Board geometry and the kinds of the bubble table.

COLS = 10
RADIUS = 34.0
ROW_H = RADIUS * math.sqrt(3.0)
STOP = 1.8 * RADIUS
SCREEN_H = 1280.0
LAUNCH_WORLD = (360.0, 230.0)   # launch point of the level layout
BOARD_X = 3.0                   # x of the board node
WALL_L = RADIUS - BOARD_X       # walls of the play area, in board space
WALL_R = 720.0 - RADIUS - BOARD_X
AIM_LIMIT = 75.0
# The lowest bubble may sit this many rows below the row at the top edge of
# the screen before it crosses the over line (y 330): (1280 - 330 - 2r) / h,
# kept a little short.
LOSS_GAP = 14.5
SECONDS_PER_SHOT = 3.0
DESCENT_PACE = 4.0              # seconds per shot while the board descends
# How often the simulated player fires at a random reachable cell instead of
# the best one: a player who cannot see every outcome.
MISTAKES = 0.25
# What a bubble that falls into the jars pays, on average (nominal) and for a
# player whose catches land badly (low); bonus shots fall into the jars too.
DROP_VALUE = 150
DROP_VALUE_LOW = 80

BASE = "12345"
BIRDS = "6789m"
COLLECT_IDS = ["6", "7", "8", "9", "m"]
# Board kinds a shot triggers by touching them.
TOUCH = set("tgrudvsaw")
BOSS_PARTS = set("bl")
DROP_FUNC = set("kg") | set(BIRDS)     # run their function when cut loose
DYE_SPARED = set("kbl") | set(BIRDS)   # kinds a dye row leaves alone
KNOWN = set(BASE) | set("nzctqblk") | set(BIRDS) | TOUCH | set("i")


def cell_pos(r, c):
    x = 2.0 * RADIUS * c + RADIUS + (RADIUS if r % 2 == 1 else 0.0)
    y = -(r * ROW_H + ROW_H / 2.0)
    return x, y


def neighbours(r, c):
    e = c if r % 2 == 1 else c - 1
    out = []
    for rr, cc in ((r - 1, e), (r, c - 1), (r + 1, e), (r + 1, e + 1), (r, c + 1), (r - 1, e + 1)):
        if rr >= 0 and 0 <= cc < COLS:
            out.append((rr, cc))
    return out


def ring_cells(r, c, rings):
    """Cells within the given number of steps of (r, c), through any cell."""
    seen = {(r, c): 0}
    frontier = [(r, c)]
    for k in range(1, rings + 1):
        nxt = []
        for cell in frontier:
            for n in neighbours(*cell):
                if n not in seen:
                    seen[n] = k
                    nxt.append(n)
        frontier = nxt
    return seen


# ---------------------------------------------------------------------------
# The simulation.


class Sim:
    """One play of a level by a greedy player."""

    def __init__(self, level, rng):
        self.rng = rng
        self.level = level
        self.cells = {}
        for r, line in enumerate(level["rows"]):
            for c, ch in enumerate(line):
                if ch != "0":
                    self.cells[(r, c)] = ch
        self.rows = len(level["rows"])
        self.kind = level["kind"]
        self.vl = level["init_lines"]
        self.descent = 4.0 * level["down_speed_ratio"] * DESCENT_PACE / ROW_H
        self.boss_hp = level.get("boss", {}).get("hp", 0)
        self.boss_interval = level.get("boss", {}).get("up_interval", 0)
        self.boss_balls = level.get("boss", {}).get("up_balls", 0)
        self.boss_clock = None
        self.targets = dict(level.get("targets", {}))
        self.collected = {k: 0 for k in self.targets}
        self.key_taken = False
        self.done = False
        self.lost = False
        self.score = 0      # bursts and fixed scores
        self.drops = 0      # bubbles that fell into the jars
        self.caught = 0     # colour bubbles among them
        self.shots = 0
        self.limits = sorted({ch for ch in self.cells.values() if ch in BASE})
        self.queue = [ch for ch in level.get("wait_balls", "")]
        while len(self.queue) < 2:
            self.queue.append(self.deal_plain())
        bottom = self.bottom()
        self.top = max(0.0, self.rows - self.vl - 1.0)
        if bottom is not None and bottom - self.vl < self.top:
            self.top = float(bottom - self.vl)

    # -- dealing --------------------------------------------------------
    def deal_plain(self):
        if self.limits:
            return self.rng.choice(self.limits)
        return self.rng.choice(BASE)

    def deal_board(self):
        if not self.limits:
            return self.rng.choice(BASE)
        pool = [ch for (r, c), ch in sorted(self.cells.items()) if ch in BASE and r - self.top > 2.48]
        if not pool:
            return self.rng.choice(BASE)
        return self.rng.choice(pool)

    def check_limits(self):
        present = {ch for ch in self.cells.values() if ch in BASE}
        for colour in list(self.limits):
            if colour not in present:
                self.limits.remove(colour)
                for i in range(len(self.queue)):
                    if self.queue[i] == colour:
                        self.queue[i] = self.deal_plain()

    def add_limit(self, colour):
        if colour in BASE and colour not in self.limits:
            self.limits.append(colour)

    # -- board queries --------------------------------------------------
    def bottom(self):
        if not self.cells:
            return None
        return max(r for r, _ in self.cells)

    def top_row(self):
        """Row of the cell under the top edge of the play area."""
        v = self.top + 0.5 - RADIUS / ROW_H
        row = int(v) if v > 0 else 0
        return min(row, max(self.board_rows() - 1, 0))

    def board_rows(self):
        b = self.bottom()
        return max(self.rows, (b + 1) if b is not None else 0)

    def cell_under(self, x, y):
        rows = self.board_rows()
        row = int(-y / ROW_H)
        if row < 0:
            row = 0
        elif row >= rows:
            row = rows - 1
        s = RADIUS if row % 2 == 1 else 0.0
        col = int((x - s) / (2.0 * RADIUS))
        col = min(max(col, 0), COLS - 1)
        return row, col

    def snap(self, x, y):
        cell = self.cell_under(x, y)
        if cell not in self.cells:
            return cell
        best = None
        best_d = None
        for n in neighbours(*cell):
            if n in self.cells:
                continue
            nx, ny = cell_pos(*n)
            d = math.hypot(nx - x, ny - y)
            if best_d is None or d < best_d:
                best, best_d = n, d
        return best

    def landings(self):
        """Cells that a straight or once-banked shot ends in."""
        board_y = SCREEN_H + self.top * ROW_H + ROW_H / 2.0 - RADIUS
        px, py = LAUNCH_WORLD[0] - BOARD_X, LAUNCH_WORLD[1] - board_y
        front = []
        for (r, c) in self.cells:
            if any(n not in self.cells for n in neighbours(r, c)) or r + 1 >= self.board_rows():
                front.append(cell_pos(r, c))
        found = {}
        a = -AIM_LIMIT
        while a <= AIM_LIMIT + 1e-9:
            rad = math.radians(a)
            cell = self.trace(px, py, math.sin(rad), math.cos(rad), front)
            if cell is not None and cell not in found:
                found[cell] = a
            a += 2.5
        return sorted(found)

    def trace(self, x, y, dx, dy, front):
        for _ in range(3):
            best_t = None
            for bx, by in front:
                fx, fy = x - bx, y - by
                fd = fx * dx + fy * dy
                disc = fd * fd - (fx * fx + fy * fy) + STOP * STOP
                if disc < 0:
                    continue
                t = -fd - math.sqrt(disc)
                if t < 0:
                    continue
                cx, cy = x + t * dx, y + t * dy
                if (bx - cx) * dx + (by - cy) * dy <= 0.5 * STOP:
                    continue        # touched from the side: the shot slides past
                if best_t is None or t < best_t:
                    best_t = t
            t_ceil = (-RADIUS - y) / dy if dy > 0 else None
            if dx > 0:
                t_wall = (WALL_R - x) / dx
            elif dx < 0:
                t_wall = (WALL_L - x) / dx
            else:
                t_wall = None
            hits = [t for t in (best_t, t_ceil) if t is not None and t >= 0]
            t_hit = min(hits) if hits else None
            if t_wall is not None and t_wall >= 0 and (t_hit is None or t_wall < t_hit):
                x, y = x + t_wall * dx, y + t_wall * dy
                dx = -dx
                continue
            if t_hit is None:
                return None
            return self.snap(x + t_hit * dx, y + t_hit * dy)
        return None

    # -- one shot -------------------------------------------------------
    def group(self, start, colour):
        seen = {start: 0}
        order = [start]
        i = 0
        while i < len(order):
            cur = order[i]
            i += 1
            for n in neighbours(*cur):
                if n not in seen and self.cells.get(n) == colour:
                    seen[n] = seen[cur] + 1
                    order.append(n)
        return seen

    def run_func(self, cell, out):
        """The function of a drop-1 kind taken from the board."""
        ch = self.cells.get(cell)
        if ch == "k":
            self.key_taken = True
            out["goal"] += 1
        elif ch in BIRDS:
            if ch in self.targets and self.collected[ch] < self.targets[ch]:
                out["goal"] += 1
            if ch in self.collected:
                self.collected[ch] += 1

    def take(self, cells, out, level_of=None):
        """Bursts cells (already filtered), running drop-1 functions."""
        for cell in cells:
            ch = self.cells.get(cell)
            if ch is None:
                continue
            if ch in DROP_FUNC:
                self.run_func(cell, out)
            if ch in BASE:
                lv = level_of.get(cell, 1) if level_of else 1
                m = math.ceil(math.sqrt(2 * lv + 2.25) - 0.5)
                out["score"] += m * 10
            elif ch == "b":
                out["score"] += 1000
            elif ch in BIRDS or ch == "k":
                out["score"] += 200 if ch in BIRDS else 300
            del self.cells[cell]
            out["removed"] += 1

    def area(self, centre, rings, out):
        top = self.top_row()
        hit = []
        for cell in sorted(ring_cells(centre[0], centre[1], rings)):
            ch = self.cells.get(cell)
            if ch is None or cell[0] < top:
                continue
            if ch in BOSS_PARTS:
                out["boss_hit"] = True
                continue
            hit.append(cell)
        self.take(hit, out)

    def shoot(self, cell, colour):
        out = {"removed": 0, "goal": 0, "score": 0, "drops": 0, "boss_hit": False}
        self.cells[cell] = colour
        if colour in BASE:
            g = self.group(cell, colour)
            if len(g) >= 3:
                self.take(sorted(g), out, g)
        elif colour == "i":
            del self.cells[cell]
            self.area(cell, 3, out)
        for n in neighbours(*cell):
            ch = self.cells.get(n)
            if ch is None:
                continue
            if ch in BOSS_PARTS:
                out["boss_hit"] = True
            elif ch in TOUCH:
                self.touch(n, ch, colour, cell, out)
        if out["boss_hit"]:
            self.hit_boss(out)
        self.drop(out)
        self.check_limits()
        self.score += out["score"]
        self.drops += out["drops"]
        return out

    def touch(self, cell, ch, colour, shot_cell, out):
        if ch in "gw":
            self.take([cell], out)
        elif ch == "t":
            row = [c for c in self.cells if c[0] == cell[0]]
            for c in row:
                if self.cells.get(c) in BOSS_PARTS:
                    out["boss_hit"] = True
            self.take(sorted(c for c in row if self.cells.get(c) not in BOSS_PARTS), out)
        elif ch in "ru":
            self.take([cell], out)
            self.area(shot_cell, 2 if ch == "r" else 3, out)
        elif ch == "v":
            dye = self.rng.choice(BASE)
            self.add_limit(dye)
            for c in list(self.cells):
                if c[0] == cell[0] and self.cells[c] not in DYE_SPARED:
                    self.cells[c] = dye
        elif ch == "s":
            paint = colour if colour in BASE else self.rng.choice(BASE)
            self.add_limit(paint)
            for n in neighbours(*cell):
                if n not in self.cells:
                    self.cells[n] = paint
            self.cells[cell] = paint
        elif ch == "d":
            ring = [n for n in neighbours(*cell) if n in self.cells]
            for n in ring:
                if self.cells[n] in BOSS_PARTS:
                    out["boss_hit"] = True
                    continue
                if self.cells[n] in DROP_FUNC:
                    self.run_func(n, out)
                del self.cells[n]
                out["removed"] += 1
            del self.cells[cell]
            self.top -= 1.0
        elif ch == "a":
            top = self.top_row()
            self.take(sorted(c for c in self.cells if c[0] >= top), out)

    def hit_boss(self, out):
        if self.boss_hp <= 0:
            return
        self.boss_hp -= 1
        out["goal"] += 1
        if self.boss_clock is None:
            self.boss_clock = 0.0
            self.spawn()
        if self.boss_hp <= 0:
            boss = [c for c, ch in self.cells.items() if ch == "b"]
            self.take(boss, out)
            self.done = True

    def spawn(self):
        boss = [c for c, ch in self.cells.items() if ch == "b"]
        if not boss:
            return
        n = self.boss_balls
        out = []
        visited = [boss[0]]
        i = 0
        while i < len(visited) and n > 0:
            for cell in neighbours(*visited[i]):
                if cell not in self.cells:
                    if cell not in out:
                        out.append(cell)
                        n -= 1
                        if n == 0:
                            break
                elif cell not in visited:
                    visited.append(cell)
            i += 1
        for cell in out:
            colour = self.rng.choice(BASE)
            self.cells[cell] = colour
            self.add_limit(colour)

    def drop(self, out):
        top = self.top_row()
        seeds = [c for c in self.cells if c[0] == top]
        held = set(seeds)
        stack = list(seeds)
        while stack:
            cur = stack.pop()
            for n in neighbours(*cur):
                if n in self.cells and n not in held and n[0] >= top:
                    held.add(n)
                    stack.append(n)
        loose = sorted(c for c in self.cells if c[0] >= top and c not in held)
        for cell in loose:
            ch = self.cells[cell]
            if ch in DROP_FUNC:
                self.take([cell], out)
            else:
                del self.cells[cell]
                out["removed"] += 1
                out["drops"] += 1
                if ch in BASE:
                    self.caught += 1

    # -- the player -----------------------------------------------------
    def goal_met(self):
        if self.kind == "key":
            return self.key_taken
        if self.kind == "collect":
            return all(self.collected[k] >= n for k, n in self.targets.items())
        if self.kind == "boss":
            return self.boss_hp <= 0
        return not self.cells

    def goal_cells(self):
        if self.kind == "key":
            wanted = set("k")
        elif self.kind == "collect":
            wanted = {k for k, n in self.targets.items() if self.collected[k] < n}
        elif self.kind == "boss":
            wanted = BOSS_PARTS
        else:
            return []
        return [cell_pos(*c) for c, ch in self.cells.items() if ch in wanted]

    def value(self, cell, colour):
        saved = (dict(self.cells), self.top, self.boss_hp, self.boss_clock, self.key_taken,
                 dict(self.collected), self.score, self.drops, self.caught, list(self.limits),
                 list(self.queue), self.done)
        old_bottom = self.bottom()
        goals = self.goal_cells()
        cx, cy = cell_pos(*cell)
        same = sum(1 for n in neighbours(*cell) if self.cells.get(n) == colour)
        out = self.shoot(cell, colour)
        v = out["goal"] * 1000.0 + out["removed"] * 10.0
        if self.goal_met():
            v += 100000.0
        if out["goal"] == 0 and goals:
            # dig toward the key, the birds or the boss
            v -= 0.5 * min(math.hypot(cx - gx, cy - gy) for gx, gy in goals) / (2.0 * RADIUS)
        if out["removed"] == 0:
            v += 4.0 * same
            new_bottom = self.bottom()
            if old_bottom is not None and new_bottom is not None and new_bottom > old_bottom:
                v -= 6.0
            v -= 0.1 * cell[0]
        b = self.bottom()
        if b is not None and b - min(self.top, float(b - self.vl)) > LOSS_GAP:
            v -= 1.0e6
        (self.cells, self.top, self.boss_hp, self.boss_clock, self.key_taken, self.collected,
         self.score, self.drops, self.caught, self.limits, self.queue, self.done) = saved
        return v + self.rng.random() * 0.5

    def step(self):
        best = None
        cells = self.landings()
        if cells and self.rng.chance(MISTAKES):
            cells = [self.rng.choice(cells)]
        for cell in cells:
            for slot in (0, 1):
                colour = self.queue[slot]
                v = self.value(cell, colour) - (0.2 if slot else 0.0)
                if best is None or v > best[0]:
                    best = (v, cell, slot)
        if best is None:
            self.lost = True
            return
        _, cell, slot = best
        if slot == 1:
            self.queue[0], self.queue[1] = self.queue[1], self.queue[0]
        colour = self.queue.pop(0)
        self.shots += 1
        if len(self.queue) < 2:
            self.queue.append(self.deal_board())
        self.shoot(cell, colour)
        # board descent, the boss clock, the catch-up scroll and the over line
        self.top -= self.descent
        if self.boss_clock is not None and self.boss_hp > 0:
            self.boss_clock += SECONDS_PER_SHOT
            while self.boss_clock >= self.boss_interval:
                self.boss_clock -= self.boss_interval
                self.spawn()
        b = self.bottom()
        if b is not None:
            if b - self.vl < self.top:
                self.top = float(b - self.vl)
            if b - self.top > LOSS_GAP:
                self.lost = True

    def play(self, max_shots):
        while self.shots < max_shots and not self.lost:
            if self.goal_met():
                break
            self.step()
        won = self.goal_met() and not self.lost
        if won and self.cells:
            # a finished key, collection or boss level lets the rest fall
            self.drops += len(self.cells)
            self.caught += sum(1 for ch in self.cells.values() if ch in BASE)
            self.cells = {}
        return {"won": won, "shots": self.shots, "score": self.score, "drops": self.drops,
                "caught": self.caught}


def jar_bonus(caught):
    n = int(500 * caught) // 1000
    return (n // 2 if n > 3 else 1) * 100


def final_score(result, level, low=False):
    """A simulated play's score once the limits are known: the bursts, the
    falls, the bonus shots for the moves or seconds left and the jar bonus.
    low: a weaker player, who needs a third more shots, takes longer over
    each and whose bubbles land in the poorer jars."""
    used = result["shots"] * (1.3 if low else 1.0)
    pace = SECONDS_PER_SHOT * (2.0 if low else 1.3)
    left = 0
    if level["kind"] == "time":
        left = max(0, int(level["time"] - used * pace))
    elif level.get("shoot_num", 0) > 0:
        left = max(0, int(level["shoot_num"] - used))
    value = DROP_VALUE_LOW if low else DROP_VALUE
    caught = result["caught"] + left
    if low:
        caught //= 2
    return result["score"] + (result["drops"] + left) * value + jar_bonus(caught)


def play_trials(level, seed, trials, max_shots):
    out = []
    for t in range(trials):
        sim = Sim(level, Rng(seed * 131 + t * 7 + 1))
        out.append(sim.play(max_shots))
    return out


# ---------------------------------------------------------------------------
# Level documents.

WIN_TYPE = {"boss": 30, "key": 10, "time": 20, "shots": 30, "collect": 40}


def level_doc(level):
    win = {"type": WIN_TYPE[level["kind"]]}
    if level["kind"] == "time":
        win["time"] = level["time"]
    else:
        win["shoot_num"] = level["shoot_num"]
    win["score"] = 0
    if level["kind"] == "collect":
        counts = [level["targets"].get(k, 0) for k in COLLECT_IDS]
        while counts and counts[-1] == 0:
            counts.pop()
        win["collection"] = counts
    doc = {
        "down_speed_ratio": level["down_speed_ratio"],
        "init_lines": level["init_lines"],
        "win_condition": win,
        "star_score": level["star_score"],
        "balls": "".join(line + "\r\n" for line in level["rows"]),
    }
    if level.get("wait_balls"):
        doc["wait_balls"] = level["wait_balls"]
    if level["kind"] == "boss":
        doc["boss"] = level["boss"]
    return doc


def check_level(level):
    """The content rules every level keeps; returns a list of faults."""
    faults = []
    rows = level["rows"]
    if not rows:
        faults.append("no board")
    for r, line in enumerate(rows):
        if not line or len(line) > COLS:
            faults.append("row %d has %d cells" % (r, len(line)))
        if set(line) == {"0"}:
            faults.append("row %d is empty" % r)
        for ch in line:
            if ch != "0" and ch not in KNOWN:
                faults.append("unknown kind %r" % ch)
    cells = {(r, c): ch for r, line in enumerate(rows) for c, ch in enumerate(line) if ch != "0"}
    held = {c for c in cells if c[0] == 0}
    stack = list(held)
    while stack:
        cur = stack.pop()
        for n in neighbours(*cur):
            if n in cells and n not in held:
                held.add(n)
                stack.append(n)
    if len(held) != len(cells):
        faults.append("%d bubbles hang from nothing" % (len(cells) - len(held)))
    if sum(1 for (r, _), ch in cells.items() if r <= 9 and ch in BASE) < 2:
        faults.append("fewer than two colour bubbles in rows 0-9")
    if any(ch in "nkbl" or ch in BIRDS for (r, _), ch in cells.items() if r == 0 and ch not in "l"):
        faults.append("a stone, key, boss or bird in row 0")
    kind = level["kind"]
    keys = [c for c, ch in cells.items() if ch == "k"]
    if kind == "key" and len(keys) != 1:
        faults.append("a key level needs exactly one key")
    if kind != "key" and keys:
        faults.append("a key outside a key level")
    bosses = [c for c, ch in cells.items() if ch == "b"]
    if kind == "boss":
        if len(bosses) != 1:
            faults.append("a boss level needs exactly one boss")
        if any(ch in "ad" for ch in cells.values()):
            faults.append("a sweeper or black hole in a boss level")
    elif bosses or any(ch == "l" for ch in cells.values()):
        faults.append("boss parts outside a boss level")
    if kind == "collect":
        for k, n in level["targets"].items():
            if sum(1 for ch in cells.values() if ch == k) < n:
                faults.append("fewer %s birds than the goal" % k)
    s = level["star_score"]
    if len(s) != 3 or not (0 < s[0] < s[1] < s[2]):
        faults.append("star thresholds %r" % (s,))
    return faults


# ---------------------------------------------------------------------------
# The hand-made levels.

HAND = {
    # tutorial-friendly: six full rows, so the tutorial's six shots never empty it
    1: dict(kind="shots", shoot_num=32, down_speed_ratio=0, init_lines=6, star_score=[1500, 4000, 6500],
            wait_balls="12",
            rows=["1122334455", "1122334455", "3344551122", "3344551122", "5511223344", "5511223344"]),
    2: dict(kind="time", time=100, down_speed_ratio=0, init_lines=7, star_score=[1200, 6000, 10000],
            rows=["5544332211", "5544332211", "1122334455", "1122334455", "3355114422"]),
    3: dict(kind="shots", shoot_num=34, down_speed_ratio=0.3, init_lines=7, star_score=[1900, 5000, 7500],
            wait_balls="1234512345",
            rows=["1122334455", "1122334455", "3344551122", "33n4551t22", "5511223344",
                  "5511223344", "2233n45511", "2233445511", "0040050010"]),
    4: dict(kind="key", shoot_num=30, down_speed_ratio=0.3, init_lines=7, star_score=[1900, 6000, 10000],
            rows=["1122334455", "1122334455", "3344551122", "3344k51122", "5511223344"]),
    5: dict(kind="collect", shoot_num=30, down_speed_ratio=0.3, init_lines=7, star_score=[1700, 4000, 6000],
            targets={"6": 3, "m": 2},
            rows=["1122334455", "1122334455", "3364551m22", "3344661122", "55m1223344"]),
    6: dict(kind="boss", shoot_num=45, down_speed_ratio=0, init_lines=8, star_score=[3000, 7500, 11000],
            boss={"hp": 5, "up_balls": 2, "up_interval": 10, "pic": "boss_1"},
            rows=["1122ll3344", "112lbl3344", "5511ll2233", "5511222233", "3344551122", "3344551122"]),
    7: dict(kind="shots", shoot_num=34, down_speed_ratio=0.3, init_lines=7, star_score=[2000, 5000, 7500],
            rows=["1122113322", "3311223311", "2233112233", "11n3221n11", "3322113322",
                  "2211n32211", "0033221100"]),
    8: dict(kind="time", time=110, down_speed_ratio=0.3, init_lines=7, star_score=[2200, 8000, 13000],
            rows=["4411223344", "4411223344", "2233441122", "2233t41122", "1144223311", "1144223311"]),
    9: dict(kind="key", shoot_num=36, down_speed_ratio=0.3, init_lines=8, star_score=[4000, 10000, 15000],
            rows=["3311442233", "3311442233", "1144223311", "1144n23311", "2233114422", "22331k4422",
                  "4422331144", "0422331140"]),
    10: dict(kind="boss", shoot_num=48, down_speed_ratio=0, init_lines=8, star_score=[3300, 8000, 12000],
             boss={"hp": 4, "up_balls": 3, "up_interval": 12, "pic": "boss_2"},
             rows=["4433ll1122", "443lbl1122", "2211ll3344", "2211333344", "1144223311",
                   "1144223311", "3322114400"]),
    11: dict(kind="collect", shoot_num=34, down_speed_ratio=0.3, init_lines=8, star_score=[2600, 5500, 8000],
             targets={"7": 4, "8": 2},
             rows=["2233114422", "2273114422", "1144778833", "1144223311", "3322811144",
                   "3322114470", "0011447700"]),
    12: dict(kind="shots", shoot_num=36, down_speed_ratio=0.4, init_lines=8, star_score=[2100, 6500, 10000],
             wait_balls="3142",
             rows=["1133224411", "1133224411", "2g44113322", "2244113322", "33t1442211",
                   "3311442211", "44223g1133", "0422331130"]),
}

# ---------------------------------------------------------------------------
# The generator.

# Goal kind by story position (1-based), for generated levels.
KIND_CYCLE = {1: "shots", 2: "time", 3: "shots", 4: "key", 5: "shots",
              6: "collect", 7: "shots", 8: "time", 9: "shots", 0: "boss"}

# Board kinds and the story position from which they appear.
SPECIAL_FROM = [("n", 8), ("t", 10), ("g", 13), ("w", 30), ("r", 25), ("v", 40), ("s", 55),
                ("u", 70), ("d", 90), ("a", 120)]


def shape_mask(rng, rows, shape):
    mask = [[True] * COLS for _ in range(rows)]
    for r in range(rows):
        for c in range(COLS):
            keep = True
            if shape == "pyramid":            # wide at the top, narrowing downward
                half = max(1, COLS // 2 - (r * (COLS // 2)) // max(rows, 1))
                keep = abs(c - 4.5) <= half + 0.5
            elif shape == "columns":
                keep = r < 2 or (c % 3) != 2
            elif shape == "vee":
                keep = r < 2 or abs(c - 4.5) >= (r - 1) * 0.6
            elif shape == "diamond":
                mid = rows / 2.0
                width = 5.0 - abs(r - mid) * 4.0 / max(mid, 1.0)
                keep = r < 1 or abs(c - 4.5) <= max(width, 1.0)
            elif shape == "holes":
                keep = r < 2 or not rng.chance(0.12)
            elif shape == "ragged":
                keep = r < rows - 2 or rng.chance(0.6)
            if c >= COLS // 2 and shape in ("holes", "ragged"):
                keep = mask[r][COLS - 1 - c]    # mirrored
            mask[r][c] = keep
    return mask


def colour_board(rng, mask, colours, cluster, style):
    """Colours the cells of a mask: "clusters" grows random patches, "mirror"
    does that on the left half and mirrors it, "bands" lays diagonal bands of
    two-cell pairs with a little noise."""
    palette = BASE[:colours]
    order = list(palette)
    rng.shuffle(order)
    board = {}
    for r in range(len(mask)):
        for c in range(COLS):
            if not mask[r][c]:
                continue
            if style == "mirror" and c >= COLS // 2 and (r, COLS - 1 - c) in board:
                board[(r, c)] = board[(r, COLS - 1 - c)]
                continue
            if style == "bands":
                colour = order[((c + (r // 2) * 2) // 2) % colours]
                if rng.chance(0.15):
                    colour = rng.choice(palette)
                board[(r, c)] = colour
                continue
            near = [board[n] for n in neighbours(r, c) if n in board]
            if near and rng.chance(cluster):
                board[(r, c)] = rng.choice(near)
            else:
                board[(r, c)] = rng.choice(palette)
    return board


def hung(board):
    held = {c for c in board if c[0] == 0}
    stack = list(held)
    while stack:
        cur = stack.pop()
        for n in neighbours(*cur):
            if n in board and n not in held:
                held.add(n)
                stack.append(n)
    return {c: board[c] for c in held}


def to_rows(board):
    if not board:
        return []
    rows = max(r for r, _ in board) + 1
    out = []
    for r in range(rows):
        line = "".join(board.get((r, c), "0") for c in range(COLS))
        if set(line) == {"0"}:
            break
        out.append(line)
    return out


def place(rng, board, ch, rows_from, rows_to, avoid=None):
    spots = [c for c, v in sorted(board.items()) if v in BASE and rows_from <= c[0] <= rows_to
             and (avoid is None or c not in avoid)]
    if not spots:
        return None
    cell = rng.choice(spots)
    board[cell] = ch
    return cell


def generate(index, level_id, kind, challenge):
    """A board of the given kind for story position index (1..211)."""
    d = min(1.0, max(0.0, (index - 12) / 188.0))
    if challenge:
        d = 0.85 + 0.015 * challenge
    for attempt in range(40):
        rng = Rng(level_id * 1009 + attempt * 7919 + 17)
        colours = 3 if index <= 22 else (4 if index <= 75 else 5)
        if challenge and challenge % 3 == 0:
            colours = 4
        rows = 5 + int(round(d * 7)) + rng.randint(0, 2)
        if kind == "time":
            rows = max(5, rows - 2)
        if kind == "boss":
            rows = max(7, rows)
        rows = min(rows, 14)
        cluster = 0.45 - 0.15 * d + (0.05 if attempt > 10 else 0.0)
        style = rng.choice(["clusters", "mirror", "mirror", "bands"])
        shapes = ["full", "full", "pyramid", "columns", "vee", "diamond", "holes", "ragged"]
        shape = rng.choice(shapes if index > 15 else ["full", "full", "ragged", "holes"])
        if kind == "boss":
            shape = rng.choice(["full", "ragged", "holes"])
        mask = shape_mask(rng, rows, shape)
        board = hung(colour_board(rng, mask, colours, cluster, style))
        level = {"kind": kind, "init_lines": 6 + int(round(d * 2)),
                 "down_speed_ratio": 0 if (kind == "boss" or index < 16) else round(min(0.6, 0.2 + 0.45 * d), 1)}
        if challenge and challenge % 2 == 1:
            level["down_speed_ratio"] = 0.6

        # the goal's own bubbles
        last = max(r for r, _ in board)
        if kind == "key":
            lo = max(2, int(last * 0.4))
            if place(rng, board, "k", lo, max(lo, last - 1)) is None:
                continue
        elif kind == "collect":
            birds = [COLLECT_IDS[rng.randint(0, 4)]]
            if index > 40 and rng.chance(0.6):
                other = COLLECT_IDS[rng.randint(0, 4)]
                if other not in birds:
                    birds.append(other)
            targets = {}
            for b in birds:
                n = rng.randint(2, 3 + int(d * 3))
                spare = 1 if d > 0.3 else 0
                for _ in range(n + spare):
                    if place(rng, board, b, 1, last) is None:
                        break
                targets[b] = n
            level["targets"] = targets
        elif kind == "boss":
            r = 1
            c = rng.randint(1, 7)
            for n in neighbours(r, c):
                board[n] = "l"
            board[(r, c)] = "b"
            level["boss"] = {"hp": 4 + int(round(d * 3)) + (2 if challenge else 0),
                             "up_balls": 3 if challenge else 2,
                             "up_interval": 12 - int(round(d * 2)),
                             "pic": "boss_%d" % (1 + (index // 10) % 3)}

        # special bubbles of the difficulty reached
        allowed = [ch for ch, start in SPECIAL_FROM if index >= start]
        if kind == "boss":
            allowed = [ch for ch in allowed if ch not in "ad"]
        count = 0 if not allowed else rng.randint(0, 1 + int(d * 4))
        if challenge:
            count += 3
        for _ in range(count):
            ch = rng.choice(allowed)
            if ch == "a" and (rng.chance(0.7) or any(v == "a" for v in board.values())):
                ch = "n"
            if ch == "d" and any(v == "d" for v in board.values()):
                ch = "n"
            place(rng, board, ch, 1 if ch == "n" else 0, last)
        level["rows"] = to_rows(board)
        if rng.chance(0.35):
            queue = [board[c] for c in sorted(board) if c[0] == last and board[c] in BASE]
            level["wait_balls"] = "".join(queue[:4])
        if index >= 60 and rng.chance(0.08):
            level["wait_balls"] = level.get("wait_balls", "") + "i"
        level["star_score"] = [1, 2, 3]
        if check_level(level):
            continue
        if calibrate(level, level_id, index, challenge, attempt):
            return level
    raise SystemExit("level %d: no playable board found" % level_id)


def calibrate(level, level_id, index, challenge, attempt):
    """Sets the limits and the stars from simulated plays; False when the
    board fails them, is left to luck or is too easy for its place."""
    probe = dict(level)
    probe["shoot_num"] = 400
    probe["time"] = 100000
    results = play_trials(probe, level_id, 4, 400)
    if not all(r["won"] for r in results):
        return False
    shots = [r["shots"] for r in results]
    median = sorted(shots)[len(shots) // 2]
    if max(shots) > 2 * median + 6:
        return False        # too much up to luck: one bad play runs away
    d = min(1.0, max(0.0, (index - 12) / 188.0))
    floor = {"shots": 4 + 10 * d, "time": 4 + 10 * d, "key": 3 + 8 * d,
             "collect": 3 + 8 * d, "boss": 6 + 10 * d}[level["kind"]]
    if attempt >= 25:
        floor /= 2
    if median < floor:
        return False        # a few lucky shots would clear it
    slack = 1.55 - 0.35 * d - (0.05 if challenge else 0.0)
    need = max(shots)
    if level["kind"] == "time":
        level["time"] = max(45, int(math.ceil((need * SECONDS_PER_SHOT * slack + 10) / 5.0) * 5))
    else:
        level["shoot_num"] = max(15, int(math.ceil(need * slack)))
    level["star_score"] = stars(level, results)
    level["sim"] = {"shots": shots, "scores": sorted(final_score(r, level) for r in results)}
    return True


def round50(v):
    return int(max(50, round(v / 50.0) * 50))


def stars(level, results):
    """First star: well inside the worst play even with poor catches; second
    and third: around and above a typical play."""
    low = min(final_score(r, level, low=True) for r in results)
    finals = sorted(final_score(r, level) for r in results)
    mid = finals[len(finals) // 2]
    s1 = round50(0.6 * low)
    s2 = round50(max(s1 * 1.5, 0.9 * mid))
    s3 = round50(max(s2 * 1.35, 1.25 * mid))
    return [s1, s2, s3]


TUNING = False      # --tune: report a failing hand-made level instead of stopping


def fail_hand(message):
    if TUNING:
        print("WARNING " + message)
    else:
        raise SystemExit(message)


def verify_hand(level_id, level):
    faults = check_level(level)
    if faults:
        raise SystemExit("level %d: %s" % (level_id, "; ".join(faults)))
    results = play_trials(level, level_id, 4, 400)
    limit = level.get("shoot_num", 0)
    if level["kind"] == "time":
        limit = int(level["time"] / SECONDS_PER_SHOT)
    for r in results:
        if not r["won"] or r["shots"] > limit:
            fail_hand("level %d: the simulated player fails it (shots %r)" % (
                level_id, [x["shots"] if x["won"] else "lost" for x in results]))
            break
        if final_score(r, level, low=True) < level["star_score"][0]:
            fail_hand("level %d: the first star is out of reach" % level_id)
            break
    level["sim"] = {"shots": [r["shots"] for r in results],
                    "scores": sorted(final_score(r, level) for r in results)}
    level["suggested"] = stars(level, results)


# ---------------------------------------------------------------------------
# Chapters.

CHAPTERS = [
    # id, stage ids in play order, stars of the previous chapter needed, jar style
    (1, list(range(1, 31)), 0, 0),
    (2, list(range(31, 66)), 45, 1),
    (3, list(range(66, 101)), 55, 0),
    (4, list(range(101, 141)), 55, 1),
    (5, list(range(141, 181)), 65, 0),
    (6, list(range(181, 201)) + list(range(10000, 10010)) + [20000], 65, 1),
]


def story_order():
    order = []
    for _, stages, _, _ in CHAPTERS:
        order.extend(stages)
    return order


def chapter_tables():
    chapters = []
    rewards = []
    for cid, stages, need, drop in CHAPTERS:
        chapters.append({
            "id": cid, "collect": 0, "drop": drop, "star": need, "need_chapters": cid - 1,
            "bg_str": "bg_%d.png" % cid, "ui_str": "item_stage_%d" % cid, "music_str": "map_bg.mp3",
            "dialog_str": "", "stages_ints": stages, "rewards_ints": [cid]})
        full = 3 * len(stages)
        rewards.append({"id": cid, "arry": [
            {"need_star": full // 3, "stages_ints": stages, "reward_json": [{"coin": 500 * cid}]},
            {"need_star": 2 * full // 3, "stages_ints": stages, "reward_json": [{"dm": 10 * cid}]},
            {"need_star": full, "stages_ints": stages, "reward_json": [{"dm": 20 * cid}, {"f": 2}]}]})
    return chapters, rewards


def dump_table(path, rows):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("[\n" + ",\n".join(json.dumps(r, separators=(",", ":")) for r in rows) + "\n]\n")


def dump_level(path, doc):
    """One member per line, each value compact."""
    body = ",\n".join(" %s: %s" % (json.dumps(k), json.dumps(v, separators=(", ", ": ")))
                      for k, v in doc.items())
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("{\n" + body + "\n}\n")


def build(level_id, index):
    if level_id in HAND:
        level = dict(HAND[level_id])
        verify_hand(level_id, level)
        return level
    challenge = 0
    if 10000 <= level_id <= 10009:
        challenge = level_id - 9999
    if level_id == 20000:
        kind = "boss"
        challenge = 10
    elif challenge:
        kind = ["shots", "key", "collect", "time", "boss"][(challenge - 1) % 5]
    else:
        kind = KIND_CYCLE[index % 10]
    return generate(index, level_id, kind, challenge)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--content", default=os.path.join(here, "..", "content"))
    ap.add_argument("--only", type=int, nargs="*", help="build only these level ids")
    ap.add_argument("--report", action="store_true", help="print the simulated plays")
    ap.add_argument("--tune", action="store_true", help="warn about hand-made levels instead of stopping")
    args = ap.parse_args()
    global TUNING
    TUNING = args.tune

    levels_dir = os.path.join(args.content, "gres", "levels")
    dat_dir = os.path.join(args.content, "gres", "dat")
    os.makedirs(levels_dir, exist_ok=True)
    os.makedirs(dat_dir, exist_ok=True)

    order = story_order()
    for index, level_id in enumerate(order, 1):
        if args.only and level_id not in args.only:
            continue
        level = build(level_id, index)
        dump_level(os.path.join(levels_dir, "%d.json" % level_id), level_doc(level))
        if args.report:
            limit = level.get("shoot_num") if level["kind"] != "time" else "%ds" % level["time"]
            print("%5d #%3d %-7s rows %2d limit %-5s stars %-22s sim shots %-18s scores %s" % (
                level_id, index, level["kind"], len(level["rows"]), limit, level["star_score"],
                level["sim"]["shots"], level["sim"]["scores"]) + (
                "  suggested %s" % level["suggested"] if "suggested" in level else ""))
    if not args.only:
        chapters, rewards = chapter_tables()
        dump_table(os.path.join(dat_dir, "chapter_reward_config.dat"), rewards)
        dump_table(os.path.join(dat_dir, "chapter_config.dat"), chapters)
    return 0


if __name__ == "__main__":
    sys.exit(main())
