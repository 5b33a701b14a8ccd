import type { Config } from 'tailwindcss';

const config: Config = {
  darkMode: 'class',
  content: ['./app/**/*.{ts,tsx}', './src/**/*.{ts,tsx}'],
  theme: {
    extend: {
      // the looping progress bar of the FX drawer's cards
      keyframes: { 'fx-bar': { from: { width: '0%' }, to: { width: '100%' } } },
      animation: { 'fx-bar': 'fx-bar 1200ms linear infinite' },
    },
  },
  plugins: [],
};

export default config;
