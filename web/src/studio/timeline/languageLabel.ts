export { languageLabel } from './languageFlag';
