"""The door's files going wrong on a real run: a missing configuration, one that cannot be read,
and an error log that cannot be written. The door always ends with status 0 and the sysop's
terminal restored, and never hangs."""

import os
import resource
import unittest

from harness import Door, DoorDir, ENTER


# The handler's first line may have scrolled off by the time the door has ended: look for it in
# what the console received.
class ErrorPaths(unittest.TestCase):
    def test_missing_configuration_makes_a_remote_start_local(self):
        with DoorDir(config=False) as d:
            d.write_door_sys(name="JOHN SMITH", minutes=45)
            with Door(["DOOR.SYS"], cwd=d.path, caller="fd") as door:
                door.wait_for("Enter your name -=>")
                self.assertTrue(door.console.contains("Config file not found"))
                self.assertTrue(door.console.contains("Local Mode Selected:"))
                door.type(b"Sysop" + ENTER)
                door.wait_for("Press [Enter] to continue...")
                row24, row25 = door.status_rows()
                self.assertEqual(row25[1:8], "<Local>")
                door.type(ENTER)
                door.wait_for("Selection -=>")
                door.type(b"Q" + ENTER)
                self.assertEqual(door.wait_exit(), 0)
                door.assert_console_restored()
                # The caller would get the sysop's logon: nothing of the door reaches the line.
                self.assertEqual(door.caller.screen.text().strip(), "")
            self.assertEqual(d.read("TRIWAVES.cfg"), b"", "created empty and left on disk")

    def test_configuration_that_cannot_be_read_is_logged_and_closes(self):
        with DoorDir(config=False) as d:
            os.mkdir(d.file("TRIWAVES.cfg"))
            with Door(["LOCAL"], cwd=d.path, clock="1994-03-15T14:05:33") as door:
                self.assertEqual(door.wait_exit(), 0)
                self.assertIn(b"Error  75 in line  0", door.console.raw)
                self.assertTrue(door.console.contains("Closing the Cyclescope door . . ."))
                self.assertFalse(door.console.contains("ERROR 75"), "the record is not shown")
                self.assertTrue(door.console.kept("TRIWAVES.cfg: is a directory"), door.dump())
                door.assert_console_restored()
            self.assertEqual(d.error_log(), ["Cyclescope ERROR 75 at line 0 on 03-15-1994 at 14:05:33"])

    def test_an_unwritable_error_log_never_hangs_the_door(self):
        # The drop file is missing, so the door wants to log its notice; the log cannot take it:
        # the record goes to stderr instead and the door still ends as it would.
        old_records = ["Cyclescope ERROR 53 at line 0 on 12-01-2026 at 10:00:%02d" % i
                       for i in range(3)]  # 171 bytes with their line ends

        def full_disk():  # room for stderr's line, but not for one more record in the log
            resource.setrlimit(resource.RLIMIT_FSIZE, (200, resource.RLIM_INFINITY))

        cases = [("directory", None, "75"), ("a device", None, "75"), ("full disk", full_disk, "61")]
        for kind, preexec, code in cases:
            for console in (True, False):
                with self.subTest(kind, console=console), DoorDir() as d:
                    if kind == "directory":
                        os.mkdir(d.file("TRIWAVES.ERR"))
                    elif kind == "a device":
                        os.symlink("/dev/full", d.file("TRIWAVES.ERR"))
                    else:
                        d.write_lines("TRIWAVES.ERR", old_records)
                    with Door(["NOSUCH.SYS"], cwd=d.path, caller="fd", console=console,
                              preexec=preexec) as door:
                        self.assertEqual(door.wait_exit(), 0)
                        if console:
                            self.assertIn(b"Error  %s in line  0" % code.encode(),
                                          door.console.raw)
                            door.assert_console_restored()
                        else:
                            self.assertIn("NOSUCH.SYS <=- Not found on", door.stderr_text())
                        self.assertEqual(door.leftover_processes(), [])
                    if preexec:
                        self.assertEqual(d.error_log(), old_records, "no record half written")


if __name__ == "__main__":
    unittest.main()
