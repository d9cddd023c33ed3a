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
%! text = evalc ("help scopeseries");
%! assert (! isempty (strfind (text, "[M, T] = SCOPESERIES(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2, COUNT)")));

## lookfor shows each command's first help line alone: one short sentence.
%!test
%! found = evalc ("lookfor QV5");
%! for command = {"scopegrab", "scopestamp", "scopeseries"}
%!   shown = regexp (found, ['(?:^|\n)' command{1} ' +(.*?)(?=\n\S|\s*$)'], "tokens", "once");
%!   assert (! isempty (shown), command{1});
%!   summary = regexprep (shown{1}, '\s+', " ");
%!   assert (numel (summary) <= 80 && summary(end) == ".", summary);
%! end

%!test
%! found = evalc ("lookfor QV5");
%! assert (! isempty (strfind (found, "scopegrab")));
%! assert (! isempty (strfind (found, "scopestamp")));
%! assert (! isempty (strfind (found, "scopeseries")));
