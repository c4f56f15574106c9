-- Second process: loads the session the first one saved and finds
-- TALVEREN with the parameter values it had when saved.
-- Environment: TV_SESSION_DIR, TV_SESSION_NAME, TV_ARDOUR_DIR (this folder).

local t = dofile (os.getenv ("TV_ARDOUR_DIR") .. "/checks.lua")
local check = t.check
local dir, name = os.getenv ("TV_SESSION_DIR"), os.getenv ("TV_SESSION_NAME")

assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
assert (load_session (dir, name))

local track = Session:route_by_name ("TV")
check (not track:isnil (), "track found")
local tv = track:nth_plugin (0)
check (not tv:isnil () and tv:display_name () == "TALVEREN", "TALVEREN found")

local values = {}
for label, index in pairs (t.control_inputs (tv)) do
	local ok = false
	values[label] = ARDOUR.LuaAPI.get_processor_param (tv, index, ok)
end

local function near (a, b) return a ~= nil and math.abs (a - b) < 1e-4 end
check (near (values["Live (play with FL)"], 1), "live on")
check (near (values["Volume"], 0.55), "volume 0.55, got " .. tostring (values["Volume"]))
check (near (values["Reverb"], 0.05), "reverb 0.05, got " .. tostring (values["Reverb"]))
check (near (values["Spice"], 0.9), "spice 0.9, got " .. tostring (values["Spice"]))
-- VST3 hosts see normalised values: Tone (-1..1) at its default 0 reads 0.5.
check (near (values["Tone"], 0.5), "tone at its default, got " .. tostring (values["Tone"]))

tv, track = nil, nil
collectgarbage ()
close_session ()

t.finish ("reload_session")
