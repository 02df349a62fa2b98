-- Demo organisation for local runs and tests. Dates are relative to the day of loading, so the demo
-- user always finds time in the current week.

insert into auth.users (id, email, raw_user_meta_data) values
    ('6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'demo@corvanta.test', '{"full_name": "Dana Demo"}'),
    ('6d1c7e1a-0002-4a6e-9c1d-5e0f3a2b0002', 'alex@corvanta.test', '{"full_name": "Alex Archer"}'),
    ('6d1c7e1a-0003-4a6e-9c1d-5e0f3a2b0003', 'sam@corvanta.test', '{"full_name": "Sam Sato"}'),
    -- Can sign in with the auth service, but has no "User" row: the app must refuse access.
    ('6d1c7e1a-0004-4a6e-9c1d-5e0f3a2b0004', 'visitor@corvanta.test', '{"full_name": "Vic Visitor"}');

insert into public."User" (id, name, email) values
    ('6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'Dana Demo', 'demo@corvanta.test'),
    ('6d1c7e1a-0002-4a6e-9c1d-5e0f3a2b0002', 'Alex Archer', 'alex@corvanta.test'),
    ('6d1c7e1a-0003-4a6e-9c1d-5e0f3a2b0003', 'Sam Sato', 'sam@corvanta.test');

insert into public.app_settings (time_format) values ('decimal');

insert into public."Client" (id, name, color) values
    ('client-corvanta', 'Corvanta', '#2563eb'),
    ('client-northwind', 'Northwind Trading', '#16a34a'),
    ('client-helios', 'Helios Energy', '#f59e0b'),
    ('client-bluebird', 'Bluebird Studios', '#db2777');

insert into public."Project" (id, name, color, status, require_note, "clientId") values
    -- No colour of its own: shows in its client's colour.
    ('project-internal', 'Internal', null, 'active', false, 'client-corvanta'),
    ('project-website', 'Website Relaunch', '#0ea5e9', 'active', false, 'client-northwind'),
    ('project-audit', 'Audit Support', '#ef4444', 'active', true, 'client-helios'),
    ('project-brand', 'Brand Refresh', '#a855f7', 'active', false, 'client-bluebird'),
    ('project-migration', 'Data Migration', '#14b8a6', 'active', false, 'client-northwind'),
    ('project-legacy', 'Legacy Portal', '#78716c', 'archived', false, 'client-helios');

insert into public."Task" (id, "projectId", name, "isActive", "sortOrder") values
    ('task-internal-admin', 'project-internal', 'Administration', true, 1),
    ('task-internal-meetings', 'project-internal', 'Meetings', true, 2),
    ('task-internal-training', 'project-internal', 'Training', true, 3),
    ('task-internal-recruiting', 'project-internal', 'Recruiting', false, 4),
    -- Listed out of order on purpose: the app sorts by sortOrder.
    ('task-website-qa', 'project-website', 'QA', true, 3),
    ('task-website-design', 'project-website', 'Design', true, 1),
    ('task-website-development', 'project-website', 'Development', true, 2),
    ('task-website-legacy-cms', 'project-website', 'Legacy CMS', false, 0),
    ('task-audit-fieldwork', 'project-audit', 'Fieldwork', true, 1),
    ('task-audit-reporting', 'project-audit', 'Reporting', true, 2),
    -- The only task of its project.
    ('task-brand-concept', 'project-brand', 'Concept', true, 1),
    -- Every task of this project is inactive.
    ('task-migration-mapping', 'project-migration', 'Mapping', false, 1),
    ('task-migration-import', 'project-migration', 'Import', false, 2),
    ('task-legacy-support', 'project-legacy', 'Support', true, 1);

-- The week starts on Monday; day n of it is date_trunc('week', current_date)::date + n.
insert into public."TimeEntry" (id, "userId", "projectId", "taskId", date, hours, description, "createdAt")
select e.id, e.user_id::uuid, e.project_id, e.task_id, date_trunc('week', current_date)::date + e.day,
       e.hours, e.description, date_trunc('week', current_date) + make_interval(days => e.day, hours => 8, mins => e.seq)
from (values
    ('entry-dana-mon-website', '6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'project-website',
     'task-website-development', 0, 3.5, 'Header and navigation', 1),
    ('entry-dana-mon-meetings', '6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'project-internal',
     'task-internal-meetings', 0, 1, null, 2),
    ('entry-dana-tue-audit', '6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'project-audit',
     'task-audit-fieldwork', 1, 6.25, 'On site: inventory count', 1),
    ('entry-dana-tue-brand', '6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'project-brand',
     'task-brand-concept', 1, 1.75, null, 2),
    ('entry-dana-wed-design', '6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'project-website',
     'task-website-design', 2, 2, 'Landing page variants', 1),
    ('entry-dana-wed-admin', '6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'project-internal',
     'task-internal-admin', 2, 0.5, null, 2),
    ('entry-dana-thu-reporting', '6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'project-audit',
     'task-audit-reporting', 3, 4, 'Draft findings', 1),
    -- Last week, on a project archived since: still shown with its project.
    ('entry-dana-last-week-legacy', '6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001', 'project-legacy',
     'task-legacy-support', -3, 2.5, 'Final hand-over', 1),
    ('entry-alex-mon-website', '6d1c7e1a-0002-4a6e-9c1d-5e0f3a2b0002', 'project-website',
     'task-website-qa', 0, 5, 'Regression pass', 1),
    ('entry-alex-tue-internal', '6d1c7e1a-0002-4a6e-9c1d-5e0f3a2b0002', 'project-internal',
     'task-internal-training', 1, 2, null, 1)
) as e(id, user_id, project_id, task_id, day, hours, description, seq);
