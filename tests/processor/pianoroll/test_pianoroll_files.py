"""Runs the piano-roll script that the processor writes, for real, against a
stand-in flpianoroll module, and reads the exported MIDI files back with an
independent reader (mido).

Needs: TV_FIXTURE_WRITER (the processor_fixture_writer executable) and
TV_REPO_SCRIPT (the script file kept in the repository). Run it with Debian's
own interpreter, which is the one that sees python3-mido."""

import importlib.util
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import flpianoroll  # noqa: E402  (the stand-in next to this file)

WRITER = os.environ["TV_FIXTURE_WRITER"]
REPO_SCRIPT = os.environ["TV_REPO_SCRIPT"]
SCRIPT_NAME = "Insert TALVEREN chords.pyscript"
EXCHANGE_NAME = "talveren_chords.txt"
TAG = "\u25c6 "
FL_SETTINGS = os.path.join("Documents", "Image-Line", "FL Studio", "Settings")
PR_FOLDER = os.path.join(FL_SETTINGS, "Piano roll scripts", "TALVEREN")


def ticks(beats, ppq):
    return int(math.floor(beats * ppq + 0.5))


def four(x):
    """The value as the exchange file carries it: four decimals."""
    return float("%.4f" % x)


def colour(note):
    if note["melody"]:
        return 5
    if note["bass"]:
        return 3
    return note["chord"] % 2


class Scratch:
    """A scratch home (and temporary folder) with or without FL Studio's
    settings folder, in which the fixture writer runs the processor."""

    def __init__(self, with_fl=True):
        self.root = tempfile.mkdtemp(prefix="tv-pr-")
        self.home = os.path.join(self.root, "home")
        self.tmp = os.path.join(self.root, "tmp")
        os.makedirs(self.home)
        os.makedirs(self.tmp)
        if with_fl:
            os.makedirs(os.path.join(self.home, FL_SETTINGS))

    def env(self):
        env = dict(os.environ)
        env.update(HOME=self.home, TMPDIR=self.tmp,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        return env

    def run_writer(self, *args):
        out = os.path.join(self.root, "fixture.json")
        subprocess.run([WRITER, "--json", out] + list(args), env=self.env(),
                       check=True, timeout=120)
        with open(out, encoding="utf-8") as f:
            return json.load(f)

    def folder(self):
        return os.path.join(self.home, PR_FOLDER)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def run_script(script_path, ppq, home, cwd, markers=()):
    """Loads the script as FL Studio would and calls its apply(); returns the
    stand-in score with what the script did."""
    flpianoroll.reset(ppq)
    for t, name in markers:
        m = flpianoroll.Marker()
        m.time, m.name = t, name
        flpianoroll.score.addMarker(m)
    old_home, old_cwd = os.environ.get("HOME"), os.getcwd()
    os.environ["HOME"] = home
    os.chdir(cwd)
    try:
        spec = importlib.util.spec_from_loader(
            "talveren_insert", loader=None, origin=script_path)
        module = importlib.util.module_from_spec(spec)
        module.__file__ = script_path
        with open(script_path, encoding="utf-8") as f:
            exec(compile(f.read(), script_path, "exec"), module.__dict__)
        module.apply(None)
    finally:
        os.chdir(old_cwd)
        if old_home is None:
            del os.environ["HOME"]
        else:
            os.environ["HOME"] = old_home
    return flpianoroll.score


class WrittenFiles(unittest.TestCase):
    """One processor run per configuration, then the script at several PPQ."""

    CONFIGS = [
        # mood, bars, rhythm, melody, bass
        ["--mood", "2", "--bars", "2", "--rhythm", "0", "--melody", "1", "--bass", "1"],
        ["--mood", "5", "--bars", "1", "--rhythm", "6", "--melody", "0", "--bass", "1"],
        ["--mood", "0", "--bars", "0", "--rhythm", "2", "--melody", "1", "--bass", "0"],
    ]

    def test_script_bytes_equal_the_repository_file(self):
        s = Scratch()
        try:
            s.run_writer()
            with open(os.path.join(s.folder(), SCRIPT_NAME), "rb") as f:
                written = f.read()
            with open(REPO_SCRIPT, "rb") as f:
                repo = f.read()
            self.assertEqual(written, repo)
            self.assertIn(b"\r\n", repo)
            self.assertNotIn(b"\n", repo.replace(b"\r\n", b""))
            self.assertFalse(written.startswith(b"\xef\xbb\xbf"))
        finally:
            s.cleanup()

    def test_notes_and_markers_arrive_at_every_ppq(self):
        for args in self.CONFIGS:
            s = Scratch()
            try:
                fx = s.run_writer(*args)
                script = os.path.join(s.folder(), SCRIPT_NAME)
                self.assertTrue(fx["notes"], args)
                self.assertTrue(any(n["bass"] for n in fx["notes"]) == (args[9] == "1"))
                for ppq in (1, 24, 96, 100, 960):
                    with self.subTest(args=args, ppq=ppq):
                        foreign = (5, "Verse")
                        score = run_script(script, ppq, s.home, s.root,
                                           markers=[(0, TAG + "Old"), foreign])
                        self.assertEqual(score.clear_calls, [True])
                        got = [(n.time, n.length, n.number, round(n.velocity, 3), n.color)
                               for n in score.notes]
                        want = [(ticks(four(n["start"]), ppq),
                                 max(1, ticks(four(n["length"]), ppq)),
                                 n["note"], round(n["velocity"], 3), colour(n))
                                for n in fx["notes"]]
                        self.assertEqual(got, want)
                        self.assertTrue(all(n.length >= 1 for n in score.notes))
                        markers = [(m.time, m.name) for m in score.markers]
                        self.assertEqual(markers[0], foreign)
                        self.assertEqual(markers[1:],
                                         [(ticks(four(c["start"]), ppq), TAG + c["name"])
                                          for c in fx["chords"]])
                        self.assertEqual(flpianoroll.Utils.log_lines, [])
            finally:
                s.cleanup()

    def test_exchange_file_layout(self):
        s = Scratch()
        try:
            fx = s.run_writer("--mood", "2", "--melody", "1")
            with open(os.path.join(s.folder(), EXCHANGE_NAME), "rb") as f:
                data = f.read()
            self.assertTrue(data.endswith(b"\r\n"))
            self.assertNotIn(b"\n", data.replace(b"\r\n", b""))
            lines = data.decode("utf-8").split("\r\n")[:-1]
            self.assertEqual(lines[0], "# TALVEREN|%s|%s" % (fx["moodName"], fx["keyName"]))
            self.assertEqual(len(lines), 1 + len(fx["chords"]) + len(fx["notes"]))
            colours = {int(l.split("|")[5]) for l in lines if l.startswith("N|")}
            self.assertTrue(colours <= {0, 1, 3, 5})
            self.assertIn(5, colours)
            self.assertIn(3, colours)
        finally:
            s.cleanup()

    def test_malformed_line_is_skipped_and_logged(self):
        s = Scratch()
        try:
            s.run_writer()
            src = os.path.join(s.folder(), EXCHANGE_NAME)
            # A copy of the script beside a hand-edited exchange file: the
            # script looks beside itself first.
            beside = os.path.join(s.root, "beside")
            os.makedirs(beside)
            shutil.copy(os.path.join(s.folder(), SCRIPT_NAME), beside)
            with open(src, "rb") as f:
                lines = f.read().decode("utf-8").split("\r\n")[:-1]
            # A start too large for a tick count must be skipped like any
            # other unreadable line, not end the script half-way.
            bad = ["N|abc|1.0000|60|0.500|0", "M|2.0000", "M|1e400|C",
                   "N|0.0000|0.0040|61|0.500|1"]
            text = "\r\n".join(lines[:2] + bad[:3] + lines[2:] + bad[3:]) + "\r\n"
            with open(os.path.join(beside, EXCHANGE_NAME), "wb") as f:
                f.write(text.encode("utf-8"))
            score = run_script(os.path.join(beside, SCRIPT_NAME), 96, s.root, s.root)
            self.assertEqual(len(flpianoroll.Utils.log_lines), 3)
            for logged, line in zip(flpianoroll.Utils.log_lines, bad):
                self.assertIn(line, logged)
            n_lines = [l for l in lines if l.startswith("N|")]
            self.assertEqual(len(score.notes), len(n_lines) + 1)
            # 0.004 beats is 0.38 ticks at 96 PPQ: the note still gets a tick.
            self.assertEqual((score.notes[-1].number, score.notes[-1].length), (61, 1))
        finally:
            s.cleanup()

    def test_no_exchange_file_shows_the_no_chords_message(self):
        s = Scratch()
        try:
            lonely = os.path.join(s.root, "lonely")
            os.makedirs(lonely)
            shutil.copy(REPO_SCRIPT, lonely)
            score = run_script(os.path.join(lonely, SCRIPT_NAME), 96, s.home, lonely,
                               markers=[(0, TAG + "Old")])
            self.assertEqual(len(flpianoroll.Utils.messages), 1)
            self.assertIn("mood", flpianoroll.Utils.messages[0])
            self.assertEqual(score.clear_calls, [])
            self.assertEqual(len(score.markers), 1)
        finally:
            s.cleanup()

    def test_lookup_falls_back_to_documents_then_relative_folder(self):
        s = Scratch()
        try:
            s.run_writer("--mood", "3")
            elsewhere = os.path.join(s.root, "elsewhere")
            os.makedirs(elsewhere)
            shutil.copy(REPO_SCRIPT, elsewhere)
            # Not beside the script: found under the home's Documents.
            score = run_script(os.path.join(elsewhere, SCRIPT_NAME), 96, s.home, elsewhere)
            self.assertTrue(score.notes)
            # No Documents copy: found in a relative "TALVEREN" folder.
            rel = os.path.join(elsewhere, "TALVEREN")
            os.makedirs(rel)
            shutil.move(os.path.join(s.folder(), EXCHANGE_NAME), rel)
            score = run_script(os.path.join(elsewhere, SCRIPT_NAME), 96, s.home, elsewhere)
            self.assertTrue(score.notes)
        finally:
            s.cleanup()

    def test_without_fl_studio_nothing_is_written(self):
        s = Scratch(with_fl=False)
        try:
            s.run_writer()
            self.assertFalse(os.path.exists(os.path.join(s.home, "Documents", "Image-Line")))
        finally:
            s.cleanup()


def float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class ExportedMidi(unittest.TestCase):
    def test_reads_back_with_mido(self):
        import mido

        s = Scratch()
        try:
            fx = s.run_writer("--mood", "2", "--bars", "2", "--melody", "1", "--export")
            self.assertTrue(fx["saved"].endswith(fx["legalStem"] + ".mid"), fx["saved"])
            self.assertTrue(fx["saved2"].endswith(fx["legalStem"] + "2.mid"), fx["saved2"])
            self.assertTrue(fx["dragged"].startswith(os.path.join(s.tmp, "TALVEREN")))
            for path in (fx["saved"], fx["saved2"], fx["dragged"]):
                mid = mido.MidiFile(path)
                self.assertEqual(mid.type, 1)
                self.assertEqual(mid.ticks_per_beat, 960)
                self.assertEqual(len(mid.tracks), 1)
                t, names, tempos, markers, ons, offs = 0, [], [], [], [], []
                for msg in mid.tracks[0]:
                    t += msg.time
                    if msg.type == "track_name":
                        names.append(msg.name)
                    elif msg.type == "set_tempo":
                        tempos.append(msg.tempo)
                    elif msg.type == "marker":
                        markers.append((t, msg.text))
                    elif msg.type == "note_on" and msg.velocity > 0:
                        ons.append((t, msg.note, msg.velocity))
                    elif msg.type == "note_off" or msg.type == "note_on":
                        offs.append((t, msg.note))
                self.assertEqual(names, [fx["stem"]])
                self.assertEqual(tempos, [int(math.floor(60000000 / max(fx["bpm"], 20) + 0.5))])
                # JUCE stores whole ticks rounded half to even, like Python's round.
                self.assertEqual(markers, [(round(c["start"] * 960), c["name"]) for c in fx["chords"]])
                want_on = sorted((round(n["start"] * 960), n["note"],
                                  min(127, max(0, round(float32(float32(n["velocity"]) * 127.0)))))
                                 for n in fx["notes"])
                self.assertEqual(sorted(ons), want_on)
                want_off = sorted((round((n["start"] + n["length"]) * 960), n["note"])
                                  for n in fx["notes"])
                self.assertEqual(sorted(offs), want_off)
        finally:
            s.cleanup()


if __name__ == "__main__":
    unittest.main(verbosity=2)
