"""The bridge as the studio starts it: the real window under Xvfb shows the
published port and token through get_mcp_bridge_info, and requests sent
from the web view's own network stack (a preflight, new connections) reach
the routes, whose event comes back to the page."""
import json
import os
import unittest

from fennick_test import TempHome
from studio_page import StudioPage

BODY = r"""
function sleep(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
on_load(async function () {
  var I = window.__VANTREL_INTERNALS__;
  var info = null;
  for (var i = 0; i < 200; i++) {
    info = await I.invoke('get_mcp_bridge_info');
    if (info.running) break;
    await sleep(50);
  }
  report('info', info);
  var base = 'http://127.0.0.1:' + info.port;
  var h = await fetch(base + '/health');
  report('health', { status: h.status, body: await h.json() });
  var got = null;
  var unlisten = await I.listen('mcp://open-project', function (e) { got = e.payload; });
  var r = await fetch(base + '/studio/open', {
    method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + info.token },
    body: JSON.stringify({ project_id: 'p_window' }) });
  report('open', { status: r.status, body: await r.json() });
  for (var k = 0; k < 200 && !got; k++) await sleep(20);
  unlisten();
  report('event', got);
  var bad = await fetch(base + '/projects', { headers: { Authorization: 'Bearer nope' } });
  report('bad', { status: bad.status, body: await bad.json() });
  done();
});
"""


class BridgeWindowTest(unittest.TestCase):
    def test_studio_starts_the_bridge(self):
        with TempHome() as home, StudioPage(BODY) as page:
            env = dict(home.env, FENNICK_MCP_PORT="0")
            r = page.run(env, timeout=90)
            self.assertNotIn("__error__", r, r.get("__error__"))
            info = r["info"]
            bridge_file = os.path.join(home.path, ".fennick", "bridge.json")
            with open(bridge_file) as f:
                self.assertEqual(json.load(f), info)
            self.assertEqual((info["running"], info["bridge_file"]), (True, bridge_file))
            self.assertRegex(info["token"], r"^fk_[0-9a-f]{32}$")
            self.assertIn("🔌 [MCP Bridge] Listening on http://127.0.0.1:%d" % info["port"], page.stdout)
            self.assertEqual(r["health"]["status"], 200)
            self.assertEqual(r["health"]["body"]["app"], "fennick-desktop")
            self.assertEqual(r["open"], {"status": 200, "body": {"project_id": "p_window", "success": True}})
            self.assertEqual(r["event"], {"project_id": "p_window"})
            self.assertEqual(r["bad"], {"status": 401, "body": {"error": "Unauthorized"}})


if __name__ == "__main__":
    unittest.main(warnings="ignore")
