% A host allocation that fails in the middle of a call, in GNU Octave: with the failing_alloc
% library preloaded, Octave cannot allocate the result matrix of a 777-sample capture, or the
% 1 by 3 rate and ranges made after it.

## FAILING is the setting of failing_alloc, BYTES the allocation that fails.
%!function check_failed_allocation (command, nout, failing, bytes)
%!  inputs = {1e6, 777, 4, 4};
%!  if (strcmp (command, "scopeseries"))
%!    inputs{5} = 1;
%!  end
%!  setenv ("QV5_FAIL_ALLOC_BYTES", failing);
%!  unwind_protect
%!    caught = error_of (@() feval (command, inputs{:}), nout);
%!  unwind_protect_cleanup
%!    unsetenv ("QV5_FAIL_ALLOC_BYTES");
%!  end_unwind_protect
%!  expected = sprintf ("%s: failed to allocate %d bytes", command, bytes);
%!  assert (! isempty (strfind (caught, expected)), caught);
%!  assert (isempty (strfind (fileread ("/proc/self/maps"), "qv5_m.dll")));   # released
%!  [out{1:nout}] = feval (command, inputs{:});   # and not left open
%!  assert (size (out{1}), [777 2]);
%!  if (bytes == 24)
%!    assert (out{nout}, [1e6, 4, 4]);
%!  end
%!endfunction

%!test check_failed_allocation ("scopegrab", 1, "12432", 12432);
%!test check_failed_allocation ("scopestamp", 1, "12432", 12432);
%!test check_failed_allocation ("scopestamp", 2, "12432", 12432);
## Blocks of 24 bytes are common, so only the first one after the samples' block fails.
%!test check_failed_allocation ("scopegrab", 2, "12432,24", 24);
%!test check_failed_allocation ("scopestamp", 3, "12432,24", 24);
%!test check_failed_allocation ("scopeseries", 3, "12432,24", 24);
