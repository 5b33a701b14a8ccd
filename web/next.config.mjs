/** The page is exported as static files and embedded into the program. */
const nextConfig = {
  output: 'export',
  images: { unoptimized: true },
  reactStrictMode: true,
  poweredByHeader: false,
  // ESLint runs as its own test (npm run lint), not inside the build.
  eslint: { ignoreDuringBuilds: true },
};

export default nextConfig;
