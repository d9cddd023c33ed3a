% The simulated instrument keeps real time in GNU Octave: a record takes as long as it lasts
% at the rate used, so that what is timed on it is what the instrument gives. Run with
% QV5_SIM_UNPACED unset, as a user runs it.

%!test
%! assert (getenv ("QV5_SIM_UNPACED"), "");
%! tic;
%! [m, s] = scopegrab (1e3, 500, 4, 4);
%! assert (toc >= 0.5, "500 samples at 1 kHz in %.3f s", toc);
%! assert (s(1), 1e3);

## Records shorter than a millisecond take their time too, one call after another and in a
## series: at most 2000 records of 500 samples a second at 1 MHz.
%!test
%! tic;
%! for k = 1:20
%!   [m, t(k)] = scopestamp (1e6, 500, 4, 4);
%! end
%! took = toc;
%! assert (20 / took <= 2000, "%.0f captures/s", 20 / took);
%! tic;
%! [m, t, s] = scopeseries (1e6, 500, 4, 4, 40);
%! took = toc;
%! assert (40 / took <= 2000, "%.0f records/s", 40 / took);
%! assert (t(end) - t(1) >= 19);   # 39 records after the first, 0.5 ms each, in whole ms

## A rate the instrument lowers is timed at the rate it made: 3e7 is 25 MHz.
%!test
%! tic;
%! scopeseries (3e7, 50000, 4, 4, 10);
%! assert (toc >= 0.02, "500000 samples at 25 MHz in %.3f s", toc);

## QV5_SIM_UNPACED=1 has the records at once: 18 hours at 1 Hz.
%!test
%! setenv ("QV5_SIM_UNPACED", "1");
%! unwind_protect
%!   m = scopegrab (1, 65535, 4, 4);
%! unwind_protect_cleanup
%!   unsetenv ("QV5_SIM_UNPACED");
%! end_unwind_protect
%! assert (size (m), [65535 2]);
