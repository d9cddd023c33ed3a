function ms = utc_ms ()
  % Milliseconds since UTC midnight now, as the commands count them.
  t = gmtime (time ());
  ms = ((t.hour * 60 + t.min) * 60 + t.sec) * 1000 + floor (t.usec / 1000);
end
