// The user's text for a failed sync lives with the texts; sync screens take it from here too.
export { syncErrorText } from '../shared/i18n/syncErrorText';
