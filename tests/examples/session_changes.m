function changes = session_changes (states, figures)
  % What differs in the session from what STATES (warning ()) and FIGURES (get (0, "children"))
  % held: each warning identifier of either list whose state is not the same (one not listed
  % in STATES is in the state of "all" there), and the figures opened or closed since, as
  % "figures N, before M"; empty when nothing does.
  listed = warning ();
  ids = unique ([{states.identifier}, {listed.identifier}]);
  default = states(strcmp ({states.identifier}, "all")).state;
  changes = "";
  for k = 1:numel (ids)
    was = states(strcmp ({states.identifier}, ids{k}));
    if isempty (was)
      was = default;
    else
      was = was.state;
    end
    now_state = warning ("query", ids{k}).state;
    if ~strcmp (was, now_state)
      changes = [changes sprintf("%s %s, before %s; ", ids{k}, now_state, was)];
    end
  end
  shown = get (0, "children");
  if ~isequal (sort (shown(:)), sort (figures(:)))
    changes = [changes sprintf("figures %d, before %d", numel (shown), numel (figures))];
  end
end
