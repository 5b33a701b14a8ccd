import { StudioPageRoot } from '@/app-frame/StudioPageRoot';

export default function StudioPage() {
  return <StudioPageRoot />;
}
