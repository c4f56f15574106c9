-- Second process: loads the session the first one saved and finds
-- TALVEREN with the parameter values it had when saved.
-- Environment: TV_SESSION_DIR, TV_SESSION_NAME.

io.stdout:setvbuf ("line")
local dir, name = os.getenv ("TV_SESSION_DIR"), os.getenv ("TV_SESSION_NAME")
local failures = 0
local function check (ok, what)
	print ((ok and "ok   " or "FAIL ") .. what)
	if not ok then failures = failures + 1 end
end

assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
assert (load_session (dir, name))

local track = Session:route_by_name ("TV")
check (not track:isnil (), "track found")
local tv = track:nth_plugin (0)
check (not tv:isnil () and tv:display_name () == "TALVEREN", "TALVEREN found")

local plug = tv:to_insert ():plugin (0)
local values, n = {}, 0
for j = 0, plug:parameter_count () - 1 do
	if plug:parameter_is_control (j) and plug:parameter_is_input (j) then
		local ok = false
		values[plug:parameter_label (j)] = ARDOUR.LuaAPI.get_processor_param (tv, n, ok)
		n = n + 1
	end
end

local function near (a, b) return a ~= nil and math.abs (a - b) < 1e-4 end
check (near (values["Live (play with FL)"], 1), "live on")
check (near (values["Volume"], 0.55), "volume 0.55, got " .. tostring (values["Volume"]))
check (near (values["Reverb"], 0.05), "reverb 0.05, got " .. tostring (values["Reverb"]))
check (near (values["Spice"], 0.9), "spice 0.9, got " .. tostring (values["Spice"]))
-- VST3 hosts see normalised values: Tone (-1..1) at its default 0 reads 0.5.
check (near (values["Tone"], 0.5), "tone at its default, got " .. tostring (values["Tone"]))

plug, tv, track = nil, nil, nil
collectgarbage ()
close_session ()

print (failures == 0 and "reload_session: all checks passed" or ("reload_session: " .. failures .. " checks failed"))
if failures ~= 0 then os.exit (1) end
