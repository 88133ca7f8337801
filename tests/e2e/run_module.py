"""Runs one test module as CTest's case: exit 1 when a test failed, 77 (CTest's skip code) when
none failed but one was skipped for a missing tool or right, so ctest shows it as skipped rather
than passed; 0 otherwise."""

import sys
import unittest

SKIPPED = 77


def main(name):
    suite = unittest.defaultTestLoader.loadTestsFromName(name)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    for test, reason in result.skipped:
        print("skipped: %s (%s)" % (test.id(), reason))
    return SKIPPED if result.skipped else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
