function failures = new_picture_each_run ()
  % Runs plot_capture twice and then series_average in one session with no display, as a
  % user does at the prompt, with no file named: each run must write its picture to a name of
  % its own, and leave the earlier pictures as they were.
  runs = {"plot_capture", "plot_capture", "series_average (4)"};
  pictures = {};
  failures = 0;
  for at = 1:numel (runs)
    printed = evalc (runs{at});
    found = regexp (printed, "picture: (\\S+)\n", "tokens", "once");
    if isempty (found)
      printf ("FAIL %s says nothing of where its picture went: %s\n", runs{at}, printed);
      failures += 1;
      continue;
    end
    pictures{end + 1} = found{1};
    printf ("%s: %s\n", runs{at}, found{1});
  end
  if numel (unique (pictures)) ~= numel (runs)
    printf ("FAIL %d runs wrote only %d pictures of their own\n", numel (runs),
            numel (unique (pictures)));
    failures += 1;
  end
  for at = 1:numel (pictures)
    info = dir (pictures{at});
    if isempty (info) || info.bytes == 0
      printf ("FAIL %s is gone or empty after the last run\n", pictures{at});
      failures += 1;
    else
      delete (pictures{at});
    end
  end
  printf ("%d failed\n", failures);
end
