// The user's text for a failed sync lives with the texts; sync screens take it from here too.
export { syncErrorText } from '../app/i18n/syncErrorText';
