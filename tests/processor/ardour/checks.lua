-- Shared by the session scripts: pass/fail lines, the closing summary, and
-- TALVEREN's parameters by name. Loaded with dofile.

io.stdout:setvbuf ("line")

local M = { failures = 0 }

function M.check (ok, what)
	print ((ok and "ok   " or "FAIL ") .. what)
	if not ok then M.failures = M.failures + 1 end
end

-- Prints the summary and ends the process with a failure status when a
-- check failed.
function M.finish (script)
	if M.failures == 0 then
		print (script .. ": all checks passed")
	else
		print (script .. ": " .. M.failures .. " checks failed")
		os.exit (1)
	end
end

-- The control-input index of each parameter of a plug-in processor, by
-- name, as ARDOUR.LuaAPI.set_processor_param and get_processor_param count.
function M.control_inputs (proc)
	local plug = proc:to_insert ():plugin (0)
	local byname, n = {}, 0
	for j = 0, plug:parameter_count () - 1 do
		if plug:parameter_is_control (j) and plug:parameter_is_input (j) then
			byname[plug:parameter_label (j)] = n
			n = n + 1
		end
	end
	return byname
end

return M
