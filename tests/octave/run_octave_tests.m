function failures = run_octave_tests (name)
  % Runs the test blocks of NAME and returns how many failed, as the exit status for ctest.
  [passed, total] = test (name, "quiet", stdout);
  printf ("%d passed, %d failed\n", passed, total - passed);
  failures = total - passed;
end
