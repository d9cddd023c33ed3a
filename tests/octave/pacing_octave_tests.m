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

## A stamp marks the end of its record, as the help texts and the README say: it is read once
## the record has been taken, so that the first sample's time they give,
## T - (NSAMPLES-1)/S(1)*1000 ms, and the record's start, T - NSAMPLES/S(1)*1000 ms, fall within
## the call (the stamp is cut to whole ms: up to 1 ms early).
%!test
%! before = utc_ms ();
%! [m, t, s] = scopestamp (1e3, 200, 4, 4);   # 0.2 s of samples
%! after = utc_ms ();
%! if (after > before)                        # not across UTC midnight
%!   assert (t >= before + 199, "stamped %d ms into a call of 200 ms of samples", t - before);
%!   assert (t - (200 - 1) / s(1) * 1000 >= before - 1);
%!   assert (t - 200 / s(1) * 1000 >= before - 1);
%!   assert (t <= after);
%! end
%!test
%! before = utc_ms ();
%! [m, t, s] = scopeseries (1e3, 100, 4, 4, 3);   # three records of 0.1 s
%! after = utc_ms ();
%! if (after > before)
%!   assert (t(1) - 100 / s(1) * 1000 >= before - 1);
%!   assert (all (diff (t) >= 99), "stamps %s", mat2str (t - before));
%!   assert (t(end) <= after);
%! end
