export default function DesktopAuthPage() {
  return (
    <main className="flex h-full items-center justify-center">
      <h1 className="text-2xl font-semibold tracking-tight">Fennick AI Studio</h1>
    </main>
  );
}
