import { DesktopAuthPage } from '@/account/DesktopAuthPage';

export default function DesktopAuthRoute() {
  return <DesktopAuthPage />;
}
