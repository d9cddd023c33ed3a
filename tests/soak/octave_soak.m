function failures = octave_soak (calls)
  % Calls the build's commands (QV5_COMMANDS, see tests/octave/build_commands.m) in turn, CALLS
  % times in all, in this one Octave process, every failure kind followed
  % by a capture that must succeed, the simulator's settings changing between calls. Prints
  % and checks the process's resident memory, its open file descriptors and, sampled, that
  % the driver library is no longer mapped once a call has returned.
  F = "ERROR : Sample frequency requested is not supported by the connected device!! [QV5]";
  ## A failure: {QV5_SIM_ABSENT, QV5_SIM_FAIL, arguments, expected error ("" for usage)}
  kinds = {
    "1", "", {1e6, 500, 4, 4}, "ERROR : Device QV5 not found!!"
    "", "InitInstrument", {1e6, 500, 4, 4}, "ERROR : Device QV5 not found!!"
    "", "SetRecordLength:26", {1e6, 500, 4, 4}, "ERROR : SetRecordLength(RecordLength)"
    "", "SetSampleFrequency", {1e6, 500, 4, 4}, "ERROR : SetSampleFrequency(&SampleFrequency)"
    "", "SetPostSamples", {1e6, 500, 4, 4}, "ERROR : SetPostSamples(RecordLength)"
    "", "SetCoupling@1", {1e6, 500, 4, 4}, "ERROR : SetCoupling(1,"
    "", "SetCoupling@2", {1e6, 500, 4, 4}, "ERROR : SetCoupling(2,"
    "", "SetMeasureMode", {1e8, 500, 4, 4}, "ERROR : SetMeasureMode(1)"
    "", "SetMeasureMode", {1e6, 500, 4, 4}, "ERROR : SetMeasureMode(3)"
    "", "SetAutoRanging@1", {1e6, 500, 4, 4}, "ERROR : SetAutoRanging(1,0)"
    "", "SetAutoRanging@2", {1e6, 500, 4, 4}, "ERROR : SetAutoRanging(2,0)"
    "", "SetTriggerSource", {1e6, 500, 4, 4}, "ERROR : SetTriggerSource(5)"
    "", "SetSensitivity@1", {1e6, 500, 4, 4}, "ERROR : SetSensitivity(1, &CH!_Sens)"
    "", "SetSensitivity@2", {1e6, 500, 4, 4}, "ERROR : SetSensitivity(2, &CH2_Sens)"
    "", "StartMeasurement", {1e6, 500, 4, 4}, "ERROR : StartMeasurement()"
    "", "GetMeasurement", {1e6, 500, 4, 4}, "ERROR : GetMeasurement(CH1_data, CH2_data)"
    "", "", {1e6, 500, 4}, ""
    "", "", {2e8, 500, 4, 4}, F
    "", "", {1e6, 0, 4, 4}, "ERROR : #samples must be between 1 and 65535"
    "", "", {1e6, 500, "4", 4}, "ERROR : sensitivity1 must be a real double"
    "", "", {1e6, 500, 4, 100}, "ERROR : SetSensitivity(2, &CH2_Sens)"
  };
  commands = build_commands ();   # each command, its inputs after the four, its outputs
  failures = 0;
  warm_up = 1000;
  mapped = samples_taken = 0;
  tic ();
  for k = 1:calls / 2
    if (k == warm_up / 2 + 1)
      rss_warm = resident_kib ();
      fds_warm = open_fds ();
    end
    ## Every failure kind in turn, then the same for the next command.
    kind = kinds(mod (k, rows (kinds)) + 1, :);
    [command, count, most] = commands{mod (floor (k / rows (kinds)), rows (commands)) + 1, :};
    sim_setting ("QV5_SIM_ABSENT", kind{1});
    sim_setting ("QV5_SIM_FAIL", kind{2});
    try
      printed = evalc ("feval (command, kind{3}{:}, count{:})");
      caught = "";
    catch err
      caught = err.message;
    end
    if (isempty (kind{4}))
      ok = isempty (caught) && ! isempty (strfind (printed, " input arguments required"));
    else
      ok = strncmp (caught, [command ": " kind{4}], numel (command) + 2 + numel (kind{4}));
    end
    if (! ok)
      failures += 1;
      if (failures <= 10)
        printf ("call %d, %s with %s: unexpected '%s'\n", 2 * k - 1, command, kind{2}, caught);
      end
    end

    ## The next call captures; the frequency override comes and goes between calls.
    sim_setting ("QV5_SIM_ABSENT", "");
    sim_setting ("QV5_SIM_FAIL", "");
    sim_setting ("QV5_SIM_FREQUENCY", ifelse_str (mod (k, 5) == 0, "100000000", ""));
    samples = mod (k * 37, 2000) + 1;
    try
      if (mod (k, 3) == 0)
        out = cell (1, most);
        [out{:}] = feval (command, 1e6, samples, 4, 4, count{:});
        m = out{1};
      else
        m = feval (command, 1e6, samples, 4, 4, count{:});
      end
      records = max ([count{:}, 1]);
      ok = isequal (size (m), [samples 2 * records]) && m(1, 1) == 0 && m(1, 2) == 1;
    catch err
      ok = false;
      if (failures < 10)
        printf ("call %d, %s after %s: '%s'\n", 2 * k, command, kind{2}, err.message);
      end
    end
    if (! ok)
      failures += 1;
    end
    sim_setting ("QV5_SIM_FREQUENCY", "");
    if (mod (k, 50) == 0)
      samples_taken += 1;
      mapped += driver_mapped ();
    end
  end
  elapsed = toc ();
  rss_end = resident_kib ();
  fds_end = open_fds ();
  printf ("soak: %d calls in %.1f s, %d unexpected results\n", calls, elapsed, failures);
  printf ("resident memory after %d calls %d KiB, at the end %d KiB: growth %d KiB\n", ...
          warm_up, rss_warm, rss_end, rss_end - rss_warm);
  printf ("open file descriptors after %d calls %d, at the end %d\n", warm_up, fds_warm, fds_end);
  printf ("qv5_m.dll mapped after a call: %d of %d samples\n", mapped, samples_taken);
  failures += (rss_end - rss_warm >= 1024) + (fds_end > fds_warm) + (mapped > 0);
end

function s = ifelse_str (condition, yes, no)
  if (condition)
    s = yes;
  else
    s = no;
  end
end

function kib = resident_kib ()
  status = fileread ("/proc/self/status");
  kib = str2double (regexp (status, 'VmRSS:\s*(\d+)', "tokens", "once"){1});
end

function n = open_fds ()
  n = numel (readdir ("/proc/self/fd")) - 2;
end

function yes = driver_mapped ()
  yes = ! isempty (strfind (fileread ("/proc/self/maps"), "qv5_m.dll"));
end
