function fails_with (setting, value, call, expected)
  % Runs CALL, a function handle, with the simulator's SETTING set to VALUE, and checks that
  % it fails with the message EXPECTED. The setting is removed again whatever happens.
  setenv (setting, value);
  unwind_protect
    caught = error_of (call);
  unwind_protect_cleanup
    unsetenv (setting);
  end_unwind_protect
  assert (caught, expected);
end
