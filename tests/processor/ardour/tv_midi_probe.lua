ardour {
	["type"]    = "dsp",
	name        = "TV MIDI Probe",
	category    = "Utility",
	license     = "GPLv3",
	author      = "TALVEREN tests",
	description = [[Passes everything through and counts what arrives: MIDI note-ons and note-offs, events outside their block, audio samples that are not finite, the audio peak.]]
}

-- Shared memory, read by the session script once the transport stopped:
-- ints 1 blocks, 2 note-ons, 3 note-offs, 4 events outside their block,
-- 5 other MIDI events, 6 non-finite samples, 7 audio channels seen,
-- 8 note-ons of a note already sounding, 9 note-offs of a note not
-- sounding, 10 notes sounding now; float 12 the largest absolute sample.

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 }, }
end

local sounding = {}

function dsp_init (rate)
	self:shmem ():allocate (16)
	self:shmem ():clear ()
	for n = 0, 127 do sounding[n] = false end
end

function dsp_configure (ins, outs)
	n_out = outs
	n_in = ins
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)

	local ints = self:shmem ():to_int (0):array ()
	local floats = self:shmem ():to_float (11):array ()
	ints[1] = ints[1] + 1

	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	if ib ~= ARDOUR.ChanMapping.Invalid then
		for _, e in pairs (bufs:get_midi (ib):table ()) do
			local t = e:time ()
			if t < offset or t >= offset + n_samples then
				ints[4] = ints[4] + 1
			end
			local d = e:buffer ():array ()
			local kind = d[1] & 0xf0
			if kind == 0x90 and d[3] > 0 then
				ints[2] = ints[2] + 1
				if sounding[d[2]] then ints[8] = ints[8] + 1 else ints[10] = ints[10] + 1 end
				sounding[d[2]] = true
			elseif kind == 0x80 or kind == 0x90 then
				ints[3] = ints[3] + 1
				if sounding[d[2]] then ints[10] = ints[10] - 1 else ints[9] = ints[9] + 1 end
				sounding[d[2]] = false
			else
				ints[5] = ints[5] + 1
			end
		end
	end

	local channels = 0
	for c = 1, n_in:n_audio () do
		local ab = in_map:get (ARDOUR.DataType ("audio"), c - 1)
		if ab ~= ARDOUR.ChanMapping.Invalid then
			channels = channels + 1
			local a = bufs:get_audio (ab):data (offset):array ()
			for s = 1, n_samples do
				local v = a[s]
				if v ~= v or v == math.huge or v == -math.huge then
					ints[6] = ints[6] + 1
				elseif math.abs (v) > floats[1] then
					floats[1] = math.abs (v)
				end
			end
		end
	end
	ints[7] = channels
end
