function guard = session_guard
%SESSION_GUARD What an example holds so that, however it ends (Ctrl-C and errors too), every
%   warning state is put back as it found them and the hidden figures opened since are
%   closed: an onCleanup object. Only hosts with onCleanup call it, as the examples check
%   first; R11, which has neither onCleanup nor function handles, never reads this file.
states = warning;
figures = get(0, 'children');
guard = onCleanup(@() put_back(states, figures));

function put_back(states, figures)
% An identifier listed since goes back to the state of all the others, which it was in.
warning(states);
listed = warning;
others = states(strcmp({states.identifier}, 'all'));
for k = 1:numel(listed) * numel(others)
  if ~any(strcmp(listed(k).identifier, {states.identifier}))
    warning(others(1).state, listed(k).identifier);
  end
end
% Each one opened since, if hidden; a window stays, the example's plot.
shown = get(0, 'children');
for k = 1:numel(shown)
  if ~any(shown(k) == figures)
    if strcmp(get(shown(k), 'visible'), 'off')
      close(shown(k));
    end
  end
end
