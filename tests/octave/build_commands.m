function table = build_commands (which)
  % The build's captures, as ctest passes the build's commands (QV5_COMMANDS, separated by
  % commas), each with what the case table tests/e2e/cases.json expects of it: a row of the
  % command, its inputs after the four (a count of 3 records for one that takes a count) and
  % the most outputs it gives. BUILD_COMMANDS ("every") gives every command of the build, those
  % that do not capture (their "runs" in the table) too, with no inputs. A command of the build
  % that the table does not describe is an error naming it.
  every = nargin > 0 && strcmp (which, "every");
  names = getenv ("QV5_COMMANDS");
  if (isempty (names))
    error ("build_commands: QV5_COMMANDS is not set: the build's commands, separated by commas");
  end
  names = strsplit (names, ",");
  cases = fullfile (fileparts (mfilename ("fullpath")), "..", "e2e", "cases.json");
  described = jsondecode (fileread (cases)).commands;
  table = cell (0, 3);
  for k = 1:numel (names)
    if (! isfield (described, names{k}))
      error ("build_commands: the build's command %s is not described in %s", names{k}, cases);
    end
    facts = described.(names{k});
    if (isfield (facts, "runs") && ! every)
      continue;
    end
    count = {};
    if (isfield (facts, "count") && facts.count)
      count = {3};
    end
    table(end + 1, :) = {names{k}, count, numel(facts.outputs)};
  end
end
