function [message, out] = error_of (call, nout)
  % Calls CALL, a function handle, asking for NOUT outputs (none if left out), and returns
  % the message it failed with, or "" if it returned; OUT holds what it returned.
  if (nargin < 2)
    nout = 0;
  end
  out = cell (1, nout);
  message = "";
  try
    if (nout == 0)
      call ();
    else
      [out{1:nout}] = call ();
    end
  catch err
    message = err.message;
  end
end
