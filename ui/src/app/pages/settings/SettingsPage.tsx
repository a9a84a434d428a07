// The farm's preferences and the tools that act on the whole farm.
import { BackupCard } from '../../../backup/BackupCard';
import { PageHead } from '../../../shared/widgets/PageHead';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { AuditLogCard } from './AuditLogCard';
import { BreedsCard } from './BreedsCard';
import { GeneralCard } from './GeneralCard';
import './settings.css';

export function SettingsPage() {
  const { t } = useI18n();
  return (
    <div className="page">
      <PageHead title={'⚙️ ' + t('settings')} />
      <div className="grid2">
        <GeneralCard />
        <BackupCard />
      </div>
      <BreedsCard />
      <AuditLogCard />
    </div>
  );
}
