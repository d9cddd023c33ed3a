% The help texts that come with the modules, as Octave shows and finds them: every command of
% the build has one (a command without fails here by name).

## Each command's help shows how it is called, its name in capitals: a capture with its
## inputs, any other with what it gives.
%!test
%! captures = build_commands ()(:, 1)';
%! for command = build_commands ("every")(:, 1)'
%!   text = evalc (["help " command{1}]);
%!   if (any (strcmp (command{1}, captures)))
%!     call = regexp (text, ['\<' upper(command{1}) '\(SAMPLEFREQ, NSAMPLES'], "once");
%!   else
%!     call = regexp (text, ['= ' upper(command{1}) '\>'], "once");
%!   end
%!   assert (! isempty (call), "%s has no help text that shows how it is called", command{1});
%! end

%!test
%! text = evalc ("help scopegrab");
%! assert (! isempty (strfind (text, "M = SCOPEGRAB(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2)")));
%! assert (! isempty (strfind (text, "ERROR : Device QV5 not found!!")));
%! assert (! isempty (strfind (text, "Example:")));

## It says which driver the module loads: on Linux always the simulated instrument.
%!test
%! text = regexprep (evalc ("help scopegrab"), '\s+', " ");
%! assert (! isempty (strfind (text, "On Windows that is the instrument maker's driver")));
%! assert (! isempty (regexp (text, "On Linux \\(the Octave package\\) it is always the simulated instrument")));

%!test
%! text = evalc ("help scopestamp");
%! assert (! isempty (strfind (text, "[M, T] = SCOPESTAMP(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2)")));

%!test
%! text = evalc ("help scopeseries");
%! assert (! isempty (strfind (text, "[M, T] = SCOPESERIES(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2, COUNT)")));

## lookfor shows each command's first help line alone: one short sentence.
%!test
%! found = evalc ("lookfor QV5");
%! for command = build_commands ("every")(:, 1)'
%!   shown = regexp (found, ['(?:^|\n)' command{1} ' +(.*?)(?=\n\S|\s*$)'], "tokens", "once");
%!   assert (! isempty (shown), command{1});
%!   summary = regexprep (shown{1}, '\s+', " ");
%!   assert (numel (summary) <= 80 && summary(end) == ".", summary);
%! end

%!test
%! found = evalc ("lookfor QV5");
%! for command = build_commands ("every")(:, 1)'
%!   assert (! isempty (strfind (found, command{1})), "lookfor QV5 does not find %s", command{1});
%! end

## Each help text points to the other commands, and a capture's says where the coupling's
## meaning is.
%!test
%! commands = build_commands ("every")(:, 1)';
%! captures = build_commands ()(:, 1)';
%! for k = 1:numel (commands)
%!   text = evalc (["help " commands{k}]);
%!   see_also = regexp (text, 'See also ([^\n]*)', "tokens", "once");
%!   assert (! isempty (see_also), commands{k});
%!   others = upper (commands(setdiff (1:numel (commands), k)));
%!   assert (all (cellfun (@(c) ! isempty (strfind (see_also{1}, c)), others)), ...
%!           "%s: See also %s, not all of %s", commands{k}, see_also{1}, strjoin (others, ", "));
%!   if (! any (strcmp (commands{k}, captures)))
%!     continue;
%!   end
%!   assert (! isempty (regexp (text, 'coupling:? \d')), commands{k});
%!   assert (! isempty (strfind (regexprep (text, '\s+', ' '), "documentation of the QV5 driver")), commands{k});
%! end
