// The fake account service as a process of its own, for the studio window
// tests: prints {"url"} once listening, then one line per request it served.
// FAKE_ACCOUNTS: a JSON array of accounts to hold from the start.
import { startFakeAccountService } from './fake-account-service';

const svc = await startFakeAccountService();
for (const a of JSON.parse(process.env.FAKE_ACCOUNTS || '[]')) svc.addAccount(a);
process.stdout.write(JSON.stringify({ url: svc.url }) + '\n');
let told = 0;
setInterval(() => {
  while (told < svc.requests.length) process.stdout.write(JSON.stringify({ request: svc.requests[told++] }) + '\n');
}, 50);
process.stdin.on('end', () => void svc.close().then(() => process.exit(0)));
process.stdin.resume();
