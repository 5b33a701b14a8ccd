import { StudioRoot } from './studio-root';

export default function StudioPage() {
  return <StudioRoot />;
}
