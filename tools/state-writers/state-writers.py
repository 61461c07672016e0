#!/usr/bin/env python3
"""Writes docs/state-writers.md: for every quantity of the driving state, the rooms of src/ that
assign it. Run from the repository's root: tools/state-writers/state-writers.py"""
import pathlib
import re

root = pathlib.Path(__file__).resolve().parents[2]
state = (root / "src/state/driving_state.h").read_text()
body = state[state.index("struct DrivingState"):]
body = body[:body.index("\n};")]
names = []
for line in body.splitlines():
    line = line.split("//")[0].strip()
    if not line or line.startswith(("struct", "std::string& text", "}", "public", "private")):
        continue
    if "(" in line and "=" not in line:
        continue
    decl = re.sub(r"\{[^}]*\}", "", line).rstrip(";")
    decl = re.sub(r"^[\w:<>, ]+?\s(?=[A-Za-z_]\w*\s*(=|,|$))", "", decl, count=1)
    for part in decl.split(","):
        m = re.match(r"\s*([A-Za-z_]\w*)", part)
        if m and m.group(1) not in ("std", "flag", "int32_t", "extended", "fixed4"):
            names.append(m.group(1))

rooms = ["platform", "state", "data", "dynamics", "route", "sound", "controls", "view", "run", "ui"]
writers = {n: set() for n in names}
assign = r"(\s*(\[[^\]]*\])?\s*(=(?!=)|[-+*/|&]=|\+\+|--)|\s*\.(assign|push_back|clear|fill)\()"
for path in sorted((root / "src").rglob("*.cpp")) + sorted((root / "src").rglob("*.h")):
    room = path.relative_to(root / "src").parts[0]
    if room == "state":
        continue
    text = path.read_text()
    for n in names:
        direct = re.search(r"\." + n + r"\b" + assign, text)
        stepped = re.search(r"(\+\+|--)\w*\." + n + r"\b", text)
        # A reference through which it is written: "auto& x = st.name", "double& x = st.name".
        bound = re.search(r"(?<!const )\b[\w:<>]+&\s*\w+\s*=\s*[\w.]*\." + n + r"\b", text)
        if direct or stepped or bound:
            writers[n].add(room)
    # The display texts are written through st.text(slot).
    if re.search(r"\.text\([^)]*\)\s*(=(?!=)|\+=|\.clear\()", text) or re.search(
            r"std::string&\s*\w+\s*=\s*[\w.]*\.text\(", text):
        writers.setdefault("statusTexts", set()).add(room)

out = ["# Who writes the driving state",
       "",
       "Every quantity of `DrivingState` (`src/state/driving_state.h`) and the rooms of `src/` that",
       "assign it (made by `tools/state-writers/state-writers.py`; the loaded tables `veh`, `route`,",
       "`settings` … are written by the readers of `src/data` at start-up). A quantity that no room",
       "writes belongs to a part that is not built yet.",
       "",
       "| Quantity | Written by |",
       "|---|---|"]
# The tables the readers fill through a reference, at start-up.
for n in ("settings", "keyMap", "controllerMap", "options", "veh", "route", "help"):
    if n in writers:
        writers[n].add("data")
for n in names:
    rs = [r for r in rooms if r in writers[n]]
    out.append(f"| `{n}` | {', '.join(rs) if rs else '—'} |")
(root / "docs/state-writers.md").write_text("\n".join(out) + "\n")
print(f"{len(names)} quantities")
