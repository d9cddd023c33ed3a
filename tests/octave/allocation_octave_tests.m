% A host allocation that fails in the middle of a call, in GNU Octave: with the failing_alloc
% library preloaded, Octave cannot allocate the result matrix of a 777-sample capture.

%!function check_failed_allocation (command, nout)
%!  setenv ("QV5_FAIL_ALLOC_BYTES", "12432");   # 777 rows by 2 columns of doubles
%!  unwind_protect
%!    caught = error_of (@() feval (command, 1e6, 777, 4, 4), nout);
%!  unwind_protect_cleanup
%!    unsetenv ("QV5_FAIL_ALLOC_BYTES");
%!  end_unwind_protect
%!  assert (! isempty (strfind (caught, "failed to allocate")), caught);
%!  assert (isempty (strfind (fileread ("/proc/self/maps"), "qv5_m.dll")));   # released
%!  [out{1:nout}] = feval (command, 1e6, 777, 4, 4);   # and not left open
%!  assert (size (out{1}), [777 2]);
%!endfunction

%!test check_failed_allocation ("scopegrab", 1);
%!test check_failed_allocation ("scopestamp", 1);
%!test check_failed_allocation ("scopestamp", 2);
