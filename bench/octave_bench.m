% Octave's cost per scopegrab call against the floor of the design, floor_capture (the same
% driver calls into the same result, nothing checked or guarded), for 1, 500 and 65535 samples.
% The two alternate in rounds, which goes first in turns, so that a load on the machine falls
% on both alike; the figures are the medians over the rounds.
rounds = 15;
calls = 200;
printf ("\nGNU Octave against the floor, microseconds per call (median of %d rounds of %d calls)\n", ...
        rounds, calls);
printf ("%8s %12s %12s %7s\n", "samples", "scopegrab", "floor", "ratio");
for samples = [1 500 65535]
  us = zeros (rounds + 1, 2);   % scopegrab, floor_capture; the first round a warm-up
  for r = 1:rounds + 1
    for at_floor = mod (r + [0 1], 2)
      tic ();
      if (at_floor)
        for k = 1:calls
          m = floor_capture (1e6, samples, 4, 4);
        end
      else
        for k = 1:calls
          m = scopegrab (1e6, samples, 4, 4);
        end
      end
      us(r, at_floor + 1) = toc () / calls * 1e6;
    end
  end
  us = us(2:end, :);   % once Octave's memory allocator has settled on results of this size
  printf ("%8d %12.1f %12.1f %7.3f\n", samples, median (us(:, 1)), median (us(:, 2)), ...
          median (us(:, 1) ./ us(:, 2)));
end

% Octave's cost per scopegrab call against its cost of calling a module that only creates the
% result matrix (null_capture).
calls = 2000;
printf ("\nGNU Octave, microseconds per call (%d calls each)\n", calls);
printf ("%8s %12s %14s %7s\n", "samples", "scopegrab", "null_capture", "ratio");
for samples = [1 500 65535]
  scopegrab (1e6, samples, 4, 4);          % warm-up: both modules loaded by Octave
  null_capture (1e6, samples, 4, 4);
  tic ();
  for k = 1:calls
    m = scopegrab (1e6, samples, 4, 4);
  end
  command = toc () / calls * 1e6;
  tic ();
  for k = 1:calls
    m = null_capture (1e6, samples, 4, 4);
  end
  baseline = toc () / calls * 1e6;
  printf ("%8d %12.2f %14.2f %7.2f\n", samples, command, baseline, command / baseline);
end

% 100 records of 500 samples with their stamps: one scopeseries call against 100 scopestamp
% calls, with opening the instrument taking 0 and 50 ms.
printf ("\nGNU Octave, 100 records of 500 x 2 with stamps, records per second\n");
printf ("%8s %12s %16s %6s\n", "open ms", "scopeseries", "100 scopestamp", "ratio");
for open_ms = [0 50]
  setenv ("QV5_SIM_OPEN_MS", num2str (open_ms));
  rounds = 1 + 49 * (open_ms == 0);   # enough to time at 0 ms, a few seconds at 50
  tic ();
  for k = 1:rounds
    [m, t] = scopeseries (1e6, 500, 4, 4, 100);
  end
  series = 100 * rounds / toc ();
  calls = 100 * (1 + 9 * (open_ms == 0));
  tic ();
  for k = 1:calls
    [m, t] = scopestamp (1e6, 500, 4, 4);
  end
  stamps = calls / toc ();
  printf ("%8d %12.0f %16.0f %6.1f\n", open_ms, series, stamps, series / stamps);
end
unsetenv ("QV5_SIM_OPEN_MS");

% Each command of the build (bench_commands.m, written from commands.h) with one output against
% all its outputs, 500 x 2, the two alternating call by call so that a drift of the machine
% falls on both alike; null_capture with as many outputs of the same shapes is what Octave
% itself spends on them.
calls = 2000;
printf ("\nGNU Octave, 500 x 2, microseconds per call (%d calls each)\n", calls);
printf ("%12s %10s %12s %6s %7s %11s\n", "command", "1 output", "all outputs", "ratio", "added", ...
        "null added");
commands = bench_commands ();
for k = 1:rows (commands)
  [command, count, most] = commands{k, :};
  inputs = [{1e6, 500, 4, 4}, count];
  seconds = zeros (2, 2);   # the command, null_capture; one output, all outputs
  for c = 1:calls
    for all = mod (c + [0 1], 2)
      for null = [0 1]
        if (null)
          f = @null_capture;
          args = inputs(1:4);
        else
          f = str2func (command);
          args = inputs;
        end
        tic ();   # named outputs, as a user writes them: a cell of outputs costs Octave more
        if (all && most == 2)
          [m, s] = f (args{:});
        elseif (all)
          [m, t, s] = f (args{:});
        else
          m = f (args{:});
        end
        seconds(null + 1, all + 1) += toc ();
      end
    end
  end
  us = seconds / calls * 1e6;
  printf ("%12s %10.2f %12.2f %6.3f %7.2f %11.2f\n", command, us(1, 1), us(1, 2),
          us(1, 2) / us(1, 1), us(1, 2) - us(1, 1), us(2, 2) - us(2, 1));
end
