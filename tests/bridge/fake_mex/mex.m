function mex (varargin)
  % Stands for the host's mex in the test of build_bridge_modules: keeps each command line.
  global mex_calls
  mex_calls{end + 1} = varargin;
end
