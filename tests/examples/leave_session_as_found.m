function failures = leave_session_as_found (display)
  % Runs every example twice in one session, as a user does at the prompt (in the base
  % workspace), with variables of the names the examples once read (png_file, count,
  % captures) in the workspace: the
  % examples must not read them, must leave the workspace (who) and every warning state as
  % they found them, and must leave no hidden figure open. DISPLAY says whether Octave has
  % one: then a plot is shown in a window and written to a file only when one is named;
  % without, it is always written to a file, a new one when none is named.
  png_file = [tempname() ".png"];   # must not be written: no example is given it
  evalin ("base", ["clear -variables; png_file = '" png_file "'; count = 1; captures = 1;"]);
  failures = 0;
  named = [tempname() ".png"];
  runs = {   # the call, the first line it prints, whether it writes a picture of its own
    "capture_demo", "^scopegrab\\(1e\\+06, 500, 4, 4\\): 500 rows x 2 columns\n", false
    "stamp_loop", "^20 captures of 500 x 2", false
    "stamp_loop (3)", "^3 captures of 500 x 2", false
    "plot_capture", "^500 rows at 1e\\+06 Hz", ~display
    ["plot_capture ('" named "')"], "^500 rows at 1e\\+06 Hz", true
    "series_average", "^20 records of 502 x 2", ~display
    ["series_average (4, '" named "')"], "^4 records of 502 x 2", true};
  variables = base_variables ();
  states = warning_states ();
  figures = numel (get (0, "children"));
  for round = 1:2
    for r = 1:rows (runs)
      [call, first, writes] = runs{r, :};
      printed = evalc (["evalin ('base', '" strrep(call, "'", "''") "')"]);
      picture = regexp (printed, "picture: ([^\n]*)\n", "tokens", "once");
      problems = {};
      if isempty (regexp (printed, first, "once"))
        problems{end + 1} = "printed something else";
      end
      if (writes)
        if isempty (picture) || exist (picture{1}, "file") ~= 2
          problems{end + 1} = "wrote no picture";
        else
          delete (picture{1});
        end
      elseif ~isempty (picture) && ~strcmp (picture{1}, "figure window")
        problems{end + 1} = "wrote a picture when it should show a window";
      end
      held = base_variables ();
      if ~isequal (held, variables)
        problems{end + 1} = sprintf ("the workspace holds %s", sprintf ("%s ", held{:}));
      end
      now_states = warning_states ();
      if ~isequal (now_states, states)
        problems{end + 1} = sprintf ("warning states %s, before %s", ...
                                     sprintf ("%s ", now_states{:}), sprintf ("%s ", states{:}));
      end
      if exist (png_file, "file")
        problems{end + 1} = "it wrote to the workspace's png_file";
      end
      if (display)
        open_figures = figures + (round - 1) * 4 + sum (~cellfun (@isempty, ...
                         regexp (runs(1:r, 1), "^(plot_capture|series_average)")));
        shown = get (0, "children");
        if numel (shown) ~= open_figures || ...
           (~isempty (shown) && ~all (strcmp (get (shown, "visible"), "on")))
          problems{end + 1} = "its plot is not in a window of its own";
        end
      elseif numel (get (0, "children")) ~= figures
        problems{end + 1} = "it left a figure open";
      end
      if isempty (problems)
        printf ("ok   %s, run %d: %s", call, round, strtok (printed, "\n"));
        printf ("\n");
      else
        failures += 1;
        printf ("FAIL %s, run %d: %s\n%s\n", call, round, strjoin (problems, "; "), printed);
      end
    end
  end
  printf ("%d failed\n", failures);
end

function names = base_variables ()
  % The names of the variables in the base workspace, read without making one there (ans).
  names = strsplit (strtrim (regexprep (evalc ("evalin ('base', 'who')"), ...
                                        "^[^\n]*:\s*", "")));
  names = sort (names(~cellfun (@isempty, names)));
end

function states = warning_states ()
  % The state of every warning identifier Octave knows of now, and of those the examples
  % touch, as the state each is in (a listed identifier may stand for the default).
  ids = {"Octave:gnuplot-graphics", "print:nogs"};
  listed = warning ();
  ids = unique ([ids, {listed.identifier}]);
  states = ids;
  for k = 1:numel (ids)
    queried = warning ("query", ids{k});
    states{k} = sprintf ("%s=%s", ids{k}, sprintf ("%s", queried.state));
  end
end
