% The help texts that come with the modules, as Octave shows and finds them.

%!test
%! text = evalc ("help scopegrab");
%! assert (! isempty (strfind (text, "M = SCOPEGRAB(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2)")));
%! assert (! isempty (strfind (text, "ERROR : Device QV5 not found!!")));
%! assert (! isempty (strfind (text, "Example:")));

%!test
%! text = evalc ("help scopestamp");
%! assert (! isempty (strfind (text, "[M, T] = SCOPESTAMP(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2)")));

%!test
%! found = evalc ("lookfor QV5");
%! assert (! isempty (strfind (found, "scopegrab")));
%! assert (! isempty (strfind (found, "scopestamp")));
