// The dialogs of an animal's events, shared by the pages and the dashboard.
export * from './PickList';
export * from './MonthBar';
export * from './targets';
export * from './TreatmentDialog';
export * from './TreatmentTypesDialog';
export * from './BirthDialog';
export * from './LambAlertsCard';
export * from './SaleDialog';
export * from './DeathDialog';
export * from './IncomeDialog';
export * from './ExitDialog';
