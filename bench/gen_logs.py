#!/usr/bin/env python3
"""Writes a realistic log-files folder for benchmarks, demos and tests.

One file per computer and month ("[WS03] 2020-02.log", or "[WS03-Reception] 2020-02.log"
for computers with a caption), each starting with its "Log file created: " line, CR LF line
ends. Messages follow sessions per computer: program start, patients opened and closed with
images added, imported, exported or moved in between, role selections, device activity,
program exit. Output is deterministic for a seed and a set of options.

  gen_logs.py --out DIR [--computers 10] [--months 4] [--lines 1000000] [--seed 1]
              [--start 2020-01] [--legacy 0.0] [--cp1252 0.0]
"""

import argparse
import datetime
import os
import random

USERS = ["smith", "jones", "meyer", "jansen", "rossi", "dupont", "nowak", "hansen", "berg",
         "fischer", "wagner", "keller", "baker", "turner", "young", "peters", "vogel",
         "müller", "jørgensen", "núñez", "łukasiewicz", "schröder", "lefèvre", "groß"]
CAPTIONS = ["Reception", "Surgery 1", "Surgery 2", "X-ray room", ""]
VERSIONS = ["7.2.1.1830", "7.2.2.1902", "7.3.0.2011"]
CLIENTS = ["", "", "", "Orvanta Viewer", "Orvanta Capture", "TWAIN bridge"]
DEVICES = ["Sensor XS2", "Pano 3000", "Intraoral cam HD", "Ceph unit"]
ROLES = ["Dentist", "Assistant", "Hygienist", "Administrator"]

CODES = {1: "RESTRUCT", 2: "REINDEX", 3: "REPAIR", 4: "ADDPAT", 6: "DELPAT", 7: "ADDIMG",
         8: "IMPORTIMG", 9: "EXPORTIMG", 10: "IMGIERCHG", 12: "DELIMG", 14: "VIDACQ",
         15: "MOVEFROMIMG", 16: "MOVETOIMG", 17: "SELECTROLE", 18: "ACTIVATED",
         19: "DEVRECONFIG", 20: "APPSTART", 21: "APPSTOP", 22: "ROLEOVERRIDE", 23: "OPENPAT",
         24: "CLOSEPAT", 25: "PATIDCHANGEFROM", 26: "PATIDCHANGETO"}
TEXTS = {1: "Restructure executed", 2: "Reindex executed", 3: "Repairing executed",
         4: "Added patient", 6: "Deleted patient", 7: "Added image", 8: "Image imported",
         9: "Image exported", 10: "Image orientation changed", 12: "Deleted image",
         14: "Video acquired", 15: "Image moved from other patient",
         16: "Image moved to other patient", 17: "Role selected", 18: "Device activated",
         19: "Device reconfigured", 20: "Orvanta starting up", 21: "Orvanta exiting...",
         22: "Role override", 23: "Opened patient", 24: "Closed patient",
         25: "Patient ID changed from", 26: "Patient ID changed to"}


def ts_text(t):
    return t.strftime("%Y-%m-%d %H:%M:%S")


class Writer:
    def __init__(self, out, cp1252):
        self.out = out
        self.cp1252 = cp1252
        self.files = {}

    def line(self, computer, caption, t, text, rnd):
        name = "[%s%s] %04d-%02d.log" % (computer, "-" + caption if caption else "", t.year, t.month)
        f = self.files.get(name)
        if f is None:
            f = open(os.path.join(self.out, name), "wb")
            f.write(("Log file created: %s\r\n" % ts_text(t)).encode())
            self.files[name] = f
        enc = "cp1252" if self.cp1252 and rnd.random() < self.cp1252 else "utf-8"
        f.write((text + "\r\n").encode(enc, errors="replace"))

    def close(self):
        for f in self.files.values():
            f.close()


def tagged(items):
    return "\t".join("%s=%s" % (k, v) for k, v in items if v != "")


def message(rnd, t, comp, user, version, pid, fid, clinic=0, pat="", img="", extra=None):
    id1 = ""
    if pat:
        id1 = "%d:%s" % (clinic, pat) + (":%s" % img if img else "")
    result = rnd.choice(["1", "1", "1", "", "0"])
    err = "Access denied" if result == "0" else ""
    items = [("TS", ts_text(t)), ("VS", version), ("CN", comp), ("UN", user), ("LN", ""),
             ("PI", str(pid)), ("OP", CODES.get(fid, "Unknown %d" % fid)), ("SRC", str(rnd.choice([0, 1, 2, 5]))),
             ("ID1", id1), ("TX", TEXTS.get(fid, "")), ("ST", result), ("ET", err)]
    items += list((extra or {}).items())
    return tagged(items)


def legacy(rnd, t, version, fid, clinic, pat, img):
    if fid in (4, 6):
        phrase = "Added patient" if fid == 4 else "Deleted patient"
        text = "%s: DentistID: %d, PatientID: %s (%s)" % (phrase, clinic, pat, rnd.choice(USERS).title())
    elif fid in (7, 12):
        phrase = "Added Photo" if fid == 7 else "Deleted Photo"
        text = "%s: DentistID: %d, PatientID: %s, PhotoID: %s (x)" % (phrase, clinic, pat, img)
    elif fid == 20:
        text = "Orvanta Logging started."
    else:
        text = "Orvanta exiting..."
    return "%s\t%s\t%s" % (ts_text(t), version, text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--computers", type=int, default=10)
    ap.add_argument("--months", type=int, default=4)
    ap.add_argument("--lines", type=int, default=1000000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--start", default="2020-01")
    ap.add_argument("--legacy", type=float, default=0.0)
    ap.add_argument("--cp1252", type=float, default=0.0)
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    os.makedirs(a.out, exist_ok=True)
    year, month = map(int, a.start.split("-"))
    start = datetime.datetime(year, month, 1, 7, 0, 0)
    end_month = month - 1 + a.months
    end = datetime.datetime(year + end_month // 12, end_month % 12 + 1, 1)
    span = (end - start).total_seconds()
    per_comp = max(1, a.lines // a.computers)
    w = Writer(a.out, a.cp1252)
    for c in range(a.computers):
        comp = "WS%02d" % (c + 1)
        caption = CAPTIONS[c % len(CAPTIONS)]
        step = span / per_comp
        t = start
        written = 0
        while written < per_comp:
            user = rnd.choice(USERS)
            version = rnd.choice(VERSIONS)
            pid = rnd.randrange(1000, 4294967295)
            session = [(20, {})]
            session.append((17, {"Role": rnd.choice(ROLES)}))
            if rnd.random() < 0.05:
                session.append((22, {"Role": "Administrator"}))
            if rnd.random() < 0.08:
                session.append((rnd.choice([1, 2, 3]), {"Table": rnd.choice(["PATIENTS", "IMAGES"])}))
            if rnd.random() < 0.05:
                session.append((19, {"Device": rnd.choice(DEVICES)}))
            for _ in range(rnd.randint(1, 6)):
                clinic = rnd.randint(1, 3)
                pat = str(rnd.randint(1, 20000)) if rnd.random() < 0.9 else "v%d" % rnd.randint(1, 999)
                if rnd.random() < 0.1:
                    session.append((4, {"_p": (clinic, pat, "")}))
                session.append((23, {"_p": (clinic, pat, "")}))
                if rnd.random() < 0.03:
                    newpat = str(rnd.randint(20001, 30000))
                    session.append((25, {"_p": (clinic, pat, "")}))
                    session.append((26, {"_p": (clinic, newpat, "")}))
                    pat = newpat
                for _ in range(rnd.randint(0, 5)):
                    fid = rnd.choice([7, 7, 7, 8, 9, 10, 12, 14, 16, 18])
                    img = str(rnd.randint(1, 900000))
                    extra = {"_p": (clinic, pat, img)}
                    if fid == 16:
                        # The image arrives at the other patient.
                        other = str(rnd.randint(1, 20000))
                        session.append((16, {"_p": (clinic, pat, img)}))
                        session.append((15, {"_p": (clinic, other, img)}))
                        continue
                    if fid == 18:
                        extra["Device"] = rnd.choice(DEVICES)
                    if fid == 9:
                        extra["Target"] = "C:\\Export\\%s" % img
                    session.append((fid, extra))
                session.append((24, {"_p": (clinic, pat, "")}))
                if rnd.random() < 0.02:
                    session.append((6, {"_p": (clinic, pat, "")}))
            session.append((21, {}))
            for fid, extra in session:
                if written >= per_comp:
                    break
                t = t + datetime.timedelta(seconds=max(0, rnd.expovariate(1.0 / step)))
                if t >= end:
                    t = end - datetime.timedelta(seconds=1)
                clinic, pat, img = extra.pop("_p", (0, "", ""))
                if a.legacy and rnd.random() < a.legacy and fid in (4, 6, 7, 12, 20, 21):
                    text = legacy(rnd, t, version, fid, clinic, pat, img)
                else:
                    extra_items = dict(extra)
                    if rnd.random() < 0.05:
                        extra_items["Client"] = rnd.choice(CLIENTS)
                    text = message(rnd, t, comp, user, version, pid, fid, clinic, pat, img, extra_items)
                w.line(comp, caption, t, text, rnd)
                written += 1
    w.close()


if __name__ == "__main__":
    main()
