-- First process: a new session on the dummy backend with TALVEREN on a MIDI
-- track, "live" on, a probe after it; rolls the transport, checks what
-- reaches the probe, sets a few parameters and saves.
-- Environment: TV_SESSION_DIR, TV_SESSION_NAME, TV_ARDOUR_DIR (this folder).

local t = dofile (os.getenv ("TV_ARDOUR_DIR") .. "/checks.lua")
local check = t.check
local dir, name = os.getenv ("TV_SESSION_DIR"), os.getenv ("TV_SESSION_NAME")

assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
assert (create_session (dir, name, 48000))

local tracks = Session:new_midi_track (
	ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	true, ARDOUR.PluginInfo (), nil, nil, 1, "TV", ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front ()

local tv = ARDOUR.LuaAPI.new_plugin (Session, "TALVEREN", ARDOUR.PluginType.VST3, "")
check (not tv:isnil (), "TALVEREN loads")
if tv:isnil () then os.exit (1) end
assert (track:add_processor_by_index (tv, 0, nil, true) == 0)
local probe = ARDOUR.LuaAPI.new_luaproc (Session, "TV MIDI Probe")
check (not probe:isnil (), "probe loads")
if probe:isnil () then os.exit (1) end
assert (track:add_processor_by_index (probe, 1, nil, true) == 0)
check (track:nth_plugin (0) == tv and track:nth_plugin (1) == probe, "probe right after TALVEREN")

local idx = t.control_inputs (tv)
check (idx["Live (play with FL)"] ~= nil and idx["Volume"] ~= nil, "parameters found by name")
ARDOUR.LuaAPI.set_processor_param (tv, idx["Live (play with FL)"], 1)

local shm = probe:to_insert ():plugin (0):to_luaproc ():shmem ()

-- Waits (in steps of 50 ms, at most `seconds`) until the probe has counted
-- `blocks` more process cycles. A loaded machine runs the dummy backend's
-- cycles late, so the test counts cycles rather than trusting a fixed time.
local function wait_for_blocks (blocks, seconds)
	local target = shm:to_int (0):array ()[1] + blocks
	for _ = 1, seconds * 20 do
		if shm:to_int (0):array ()[1] >= target then return true end
		ARDOUR.LuaAPI.usleep (50000)
	end
	return false
end

-- About four seconds of rolling at the dummy backend's 1024-sample cycles.
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
wait_for_blocks (200, 60)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (300000)

local ints, floats = shm:to_int (0):array (), shm:to_float (11):array ()
print (string.format ("blocks %d, note-ons %d, note-offs %d, outside %d, other %d, non-finite %d, channels %d, "
	.. "doubled %d, orphan offs %d, left sounding %d, peak %.4f",
	ints[1], ints[2], ints[3], ints[4], ints[5], ints[6], ints[7], ints[8], ints[9], ints[10], floats[1]))
check (ints[1] > 100, "the probe ran")
check (ints[2] > 0, "TALVEREN's MIDI notes reach the next processor")
check (ints[3] > 0, "note-offs arrive too")
check (ints[4] == 0, "every event lies inside its block")
check (ints[8] == 0, "no note is started twice")
check (ints[10] == 0, "every note-on got its note-off")
check (ints[7] == 2, "two audio channels")
check (ints[6] == 0, "audio is finite")
check (floats[1] > 0.001 and floats[1] < 1.0, "audio is non-silent and below full scale")

-- Values the second process must find after reloading the session.
ARDOUR.LuaAPI.set_processor_param (tv, idx["Volume"], 0.55)
ARDOUR.LuaAPI.set_processor_param (tv, idx["Reverb"], 0.05)
ARDOUR.LuaAPI.set_processor_param (tv, idx["Spice"], 0.9)
-- The host hands parameter changes to a VST3 plug-in with its next process
-- cycles; the saved state is the plug-in's, so let a few cycles run first.
wait_for_blocks (20, 30)
check (Session:save_state ("", false, false, false, false, false) == 0, "session saved")

-- Drop every reference into the session before closing it.
ints, floats, shm, probe, tv, track, tracks = nil, nil, nil, nil, nil, nil, nil
collectgarbage ()
close_session ()

t.finish ("roll_session")
