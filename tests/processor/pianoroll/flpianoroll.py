"""A stand-in for FL Studio's piano-roll scripting module, just large enough
to run "Insert TALVEREN chords.pyscript" outside FL Studio. It records what
the script does so that tests can check it; reset() starts a fresh score."""


class Note:
    def __init__(self):
        self.time = 0
        self.length = 0
        self.number = 60
        self.velocity = 0.78
        self.color = 0


class Marker:
    def __init__(self):
        self.time = 0
        self.name = ""


class _Score:
    def __init__(self, ppq):
        self.PPQ = ppq
        self.notes = []
        self.markers = []
        self.clear_calls = []

    @property
    def markerCount(self):
        return len(self.markers)

    def clearNotes(self, all_notes=False):
        self.clear_calls.append(all_notes)
        self.notes = []

    def addNote(self, note):
        self.notes.append(note)

    def getMarker(self, index):
        return self.markers[index]

    def deleteMarker(self, index):
        del self.markers[index]

    def addMarker(self, marker):
        self.markers.append(marker)


class Utils:
    messages = []
    log_lines = []

    @staticmethod
    def ShowMessage(text):
        Utils.messages.append(text)

    @staticmethod
    def log(text):
        Utils.log_lines.append(text)


score = _Score(96)


def reset(ppq):
    """Empties the score (keeping the object the script imported) and the
    recorded messages."""
    score.__init__(ppq)
    Utils.messages = []
    Utils.log_lines = []
