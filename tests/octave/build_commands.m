function table = build_commands ()
  % The build's commands, as ctest passes them (QV5_COMMANDS, separated by commas), each with
  % what the case table tests/e2e/cases.json expects of it: a row of the command, its inputs
  % after the four (a count of 3 records for one that takes a count) and the most outputs it
  % gives. A command of the build that the table does not describe is an error naming it.
  names = getenv ("QV5_COMMANDS");
  if (isempty (names))
    error ("build_commands: QV5_COMMANDS is not set: the build's commands, separated by commas");
  end
  names = strsplit (names, ",");
  cases = fullfile (fileparts (mfilename ("fullpath")), "..", "e2e", "cases.json");
  described = jsondecode (fileread (cases)).commands;
  table = cell (numel (names), 3);
  for k = 1:numel (names)
    if (! isfield (described, names{k}))
      error ("build_commands: the build's command %s is not described in %s", names{k}, cases);
    end
    facts = described.(names{k});
    count = {};
    if (facts.count)
      count = {3};
    end
    table(k, :) = {names{k}, count, numel(facts.outputs)};
  end
end
