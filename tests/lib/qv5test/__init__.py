"""What the tests' Python scripts share: the minimal host driven through its script input and
its answers read (host), the case table (cases), the bridge's processes, folders and texts
(bridge), the README's tagged blocks (readme) and an interactive Octave (octave). The tests
find it on PYTHONPATH, which ctest sets (add_python_test in tests/CMakeLists.txt)."""
