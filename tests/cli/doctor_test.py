"""mvserver doctor."""

import re
import unittest

from harness import CommandLineTest, closed_port


class Doctor(CommandLineTest):
    def checks(self, *arguments, **more):
        code, result = self.json_of("doctor", *arguments, **more)
        return code, {check["name"]: check for check in result["checks"]}

    def test_all_is_well_with_a_hub(self):
        hub = self.start_hub()
        code, checks = self.checks("--hub", hub.url)
        self.assertEqual(0, code)
        self.assertEqual(hub.url + ", 2 environments", checks["hub"]["value"])
        self.assertTrue(all(check["ok"] for check in checks.values()))

    def test_libraries_are_named_with_their_paths(self):
        _, checks = self.checks("--hub", closed_port())
        self.assertRegex(checks["library"]["value"], r"^/.*/libMvServerCppBinding\.so\.(\d.*), "
                                                     r"version \1$")
        self.assertRegex(checks["program"]["value"], r"^mvserver \d+\.\d+\.\d+, /.*/mvserver$")

    def test_the_default_proxy_library_states_its_version(self):
        _, checks = self.checks("--hub", closed_port())
        version = checks["program"]["value"].split(",")[0].split()[1]
        self.assertRegex(checks["proxy library"]["value"],
                         r"^/.*/libMvServerBindingv16064\.so, version " + re.escape(version) + "$")

    def test_a_preloaded_proxy_library_is_the_one_that_is_named(self):
        other = self.shared_library("""
            int MvServerProxy_Init(void* a, void* r) { (void)a; (void)r; return 7; }
            int MvServerProxy_GetLastError(char** m) { *m = "not today"; return 0; }
            """)
        code, checks = self.checks(env=self.preload(other))
        self.assertEqual(str(other), checks["proxy library"]["value"])
        self.assertIn("not today", checks["hub"]["value"])
        self.assertEqual(8, code)

    def test_a_missing_hub_fails_with_a_hint(self):
        code, checks = self.checks("--hub", closed_port())
        self.assertEqual(3, code)
        self.assertFalse(checks["hub"]["ok"])
        self.assertIn("mvhub", checks["hub"]["hint"])

    def test_log_file_and_level(self):
        _, checks = self.checks("--hub", closed_port(), "--log-level", "INFO")
        self.assertTrue(checks["log file"]["value"].startswith(str(self.temporary)))
        self.assertEqual("INFO", checks["log level"]["value"])

    def test_forward_proxy_settings_hide_credentials(self):
        _, checks = self.checks(env={"https_proxy": "http://joe:canary@proxy:3128/?t=canary"})
        self.assertEqual("http://***@proxy:3128/?***", checks["https_proxy"]["value"])
        self.assertEqual("(not set)", checks["http_proxy"]["value"])

    def test_the_code_page_of_the_converters(self):
        self.assertRegex(self.checks()[1]["code page"]["value"], r"^UTF-8, ICU \d+\.\d+")

    def test_text_form(self):
        done = self.run_program("doctor", "--hub", closed_port())
        text = done.stdout.decode()
        self.assertRegex(text, r"(?m)^ok    library +/")
        self.assertRegex(text, r"(?m)^FAIL  hub +http://127")
        self.assertRegex(text, r"(?m)^ +-> start it")


if __name__ == "__main__":
    unittest.main()
